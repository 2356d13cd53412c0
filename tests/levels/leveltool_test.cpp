// tests/levels/leveltool_test.cpp - the level tool run as a designer runs it: items stay on an
// edited road, an item off its road is refused by name, and the level count follows the build list.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The project's own assets, used here as a source to copy from; the tests write to the scratch
// folder instead.
const fs::path kAssets = fs::path(RUNNER_SOURCE_DIR) / "assets";

// A file that can't be opened yields an empty string rather than an error, so the failure first
// shows up in the caller's Json::parse or text search.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `exitCode` is -1 when the command did not exit normally, so it can't pass for the 0 or 1 the
// tests expect; `err` is the stderr of that run alone.
struct ToolRun {
    int exitCode;
    std::string err;
};

// A scratch assets folder with the real bases and parts, one road and one meter level on it.
class LevelTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests that ctest runs side by side out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("leveltool_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        for (const char* sub : {"levels", "roads", "scenes"}) fs::create_directories(dir_ / sub);
        // Without the recursive option, fs::copy takes just the files directly inside the folder.
        // Its parent must exist by now, hence the create_directories above.
        fs::copy(kAssets / "levels/bases", dir_ / "levels/bases");
        fs::copy(kAssets / "levels/parts", dir_ / "levels/parts");
        writeRoad({0.7f, 0, 0.7f});   // 69.3 long
        write("levels/level09.json", level({{{"prefab", "pickup_good"}, {"id", "good"}, {"at", 30}, {"across", 1.5}},
                                            {{"prefab", "wall"}, {"id", "wall"}, {"at", 45}, {"across", -1}}}));
    }
    // Runs after a failed ASSERT too, so no scratch folder stays behind.
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the tool is started.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // A straight run-up, then a bend toward `dir`.
    void writeRoad(const std::vector<float>& dir) {
        // A braced list becomes a JSON object when its elements are all pairs starting with a
        // string, otherwise an array: `ops` is an array of two objects, `dir` an array of numbers.
        Json road = {{"start", {0, 0, 0}},
                     {"ops",
                      {{{"op", "AddSegmentTowards"},
                        {"dir", {0, 0, 1}},
                        {"length", 20},
                        {"curveExtension", 0},
                        {"curveSpread", 0}},
                       {{"op", "AddSegmentTowards"},
                        {"dir", dir},
                        {"length", 40},
                        {"curveExtension", 12},
                        {"curveSpread", 0.6}}}},
                     {"width", 6}};
        write("roads/test.road.json", road.dump());
    }
    static std::string level(const Json& items) {
        return Json{{"kind", "meter"}, {"road", "test"}, {"items", items}}.dump();
    }
    ToolRun run(const std::string& args) {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = std::string(LEVELTOOL_BINARY) + " " + args + " >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(err)};
    }
    // With `check` the tool compares instead of writing, and exits with 1 when the stored scene
    // differs from what the description builds.
    ToolRun build(bool check = false) {
        return run("build " + (dir_ / "levels/level09.json").string() + (check ? " --check" : ""));
    }
    Json scene() const { return Json::parse(readFile(dir_ / "scenes/level09.json")); }
    // Searches depth first through `children` and returns null if the id is absent. The pointer
    // reaches into `objects`, so a result taken from a temporary scene() must be used or copied
    // within the same statement.
    static const Json* find(const Json& objects, const std::string& id) {
        for (const Json& o : objects) {
            if (o.value("id", "") == id) return &o;
            if (o.contains("children"))
                if (const Json* found = find(o["children"], id)) return found;
        }
        return nullptr;
    }
    // The item's distance from the stored road's centre line (the polyline the runner walks).
    double offRoadCentre(const std::string& id) const {
        // Held in a named variable because `p` and `points` refer into it. Both the item and the
        // road must be in the scene, as find's result is not checked.
        const Json s = scene();
        const Json& p = find(s["objects"], id)->at("position");
        const Json& points = find(s["objects"], "road")->at("components")[0]["fields"]["splinePoints"];
        double best = 1e9;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Json &a = points[i - 1]["position"], &b = points[i]["position"];
            const double dx = b[0].get<double>() - a[0].get<double>(), dz = b[2].get<double>() - a[2].get<double>();
            const double px = p[0].get<double>() - a[0].get<double>(), pz = p[2].get<double>() - a[2].get<double>();
            // `t` is where the item projects onto the segment, clamped so the nearest point stays
            // between its ends. For a segment from (0, 0) to (0, 10) and an item at (1.5, 4), t =
            // 40 / 100 = 0.4 and the distance is 1.5. Height is ignored, and the result has no
            // sign: an `across` of -1 measures 1.0.
            const double t = std::clamp((px * dx + pz * dz) / (dx * dx + dz * dz), 0.0, 1.0);
            best = std::min(best, std::hypot(px - t * dx, pz - t * dz));
        }
        return best;
    }
    fs::path dir_;
};

TEST_F(LevelTool, AnEditedRoadKeepsItsItemsAtTheirDistanceAndOffset) {
    ASSERT_EQ(build().exitCode, 0);
    const Json before = *find(scene()["objects"], "good");
    EXPECT_NEAR(offRoadCentre("good"), 1.5, 0.05);
    EXPECT_NEAR(offRoadCentre("wall"), 1.0, 0.05);
    EXPECT_EQ(build(true).exitCode, 0) << "a scene just built is what its description builds";

    // Just the road file changes. "good" lies at 30, past the straight 20, so turning the bend has
    // to move it.
    writeRoad({-0.7f, 0, 0.7f});   // the bend now goes left
    // Must come before the rebuild, which would bring the scene up to date and leave nothing stale
    // to detect.
    const ToolRun stale = build(true);
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_NE(stale.err.find("level09.json: not what"), std::string::npos) << stale.err;
    ASSERT_EQ(build().exitCode, 0);
    EXPECT_NE(find(scene()["objects"], "good")->at("position"), before.at("position"));
    EXPECT_NEAR(offRoadCentre("good"), 1.5, 0.05);
    EXPECT_NEAR(offRoadCentre("wall"), 1.0, 0.05);
}

TEST_F(LevelTool, AnItemOffItsRoadIsRefusedByName) {
    struct Case {
        Json item;
        const char* named;
    };
    // The road is 6 wide and 69.3 long: 3.4 across is beyond the 3 on either side, and 400 is past
    // the end. The row of greens stands at 40, 52, 64 and 76, so the fourth, numbered from zero as
    // "g3", is the first one off.
    const Case cases[] = {
        {{{"prefab", "water_tile"}, {"id", "puddle"}, {"at", 30}, {"across", 3.4}},
         "\"puddle\" is off its road: across"},
        {{{"prefab", "diamond"}, {"id", "far"}, {"at", 400}}, "\"far\" is off its road: at 400"},
        {{{"prefab", "green"}, {"id", "g"}, {"at", 40}, {"row", {{"count", 4}, {"every", 12}}}},
         "\"g3\" is off its road"},
        {{{"stair", {{"at", 66}, {"steps", 5}}}}, "\"step3\" is off its road"},
        {{{"prefab", "wall"}, {"id", "w"}, {"position", {0, 0, 3}}}, "not \"position\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.dump());
        // Json::array makes a list of one item explicitly; plain braces around a single Json may
        // be read as a copy of it.
        write("levels/level09.json", level(Json::array({c.item})));
        const ToolRun r = build(true);
        EXPECT_EQ(r.exitCode, 1);
        // A stale scene also exits with 1, so the message is what shows that this item was refused
        // for the right reason.
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "scenes/level09.json"));
    }
}

TEST_F(LevelTool, TheLevelCountIsTheBuildListsScenesAfterTheLoader) {
    fs::copy(kAssets / "scenes/loader.json", dir_ / "scenes/loader.json");
    // Four scenes, the first being the loader, give a count of 3.
    write("scenes/build.json", R"({"scenes": ["loader.json", "a.json", "b.json", "c.json"]})");
    const std::string assets = " --assets " + dir_.string();
    // The check has to fail first, while the copied loader still has its old count; `count` then
    // rewrites the loader and the same check passes.
    EXPECT_EQ(run("count --check" + assets).exitCode, 1);
    ASSERT_EQ(run("count" + assets).exitCode, 0);
    EXPECT_EQ(run("count --check" + assets).exitCode, 0);
    const Json loader = Json::parse(readFile(dir_ / "scenes/loader.json"));
    const Json& common = *find(loader["objects"], "commonLevel");
    // Two components store the same total, under the differently spelled fields `totalLevels` and
    // `totalLevel`, and both must follow the build list.
    for (const Json& c : common["components"]) {
        if (c["type"] == "LevelLoader") {
            EXPECT_EQ(c["fields"]["totalLevels"], 3);
        }
        if (c["type"] == "LevelingSystem") {
            EXPECT_EQ(c["fields"]["totalLevel"], 3);
        }
    }
}

}   // namespace
