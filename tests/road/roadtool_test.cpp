// tests/road/roadtool_test.cpp - the road authoring tool, run as a level designer runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "road/stored_road.h"
#include "road_test_support.h"
#include "support/files.h"

namespace road {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs the road tool as a separate process and judges it by what a caller sees: exit code,
// standard output, standard error and the files left behind. A test writes a JSON road
// description, and a scene where one is needed, into its own temporary directory, runs a
// subcommand on them and checks the result against fixed values or against the same road made in
// this process through the road library. The last test instead samples level roads from the source
// tree and measures their length, their bends and how closely the kept points follow the curve.
struct ToolRun {
    int exitCode;
    std::string out, err;
};

class RoadTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keep tests that run at the same time, in one process or
        // several, out of each other's files.
        dir_ = fs::temp_directory_path() / ("roadtool_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path file = dir_ / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a tool run opens it. Writing a name again replaces the old contents.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // The command goes through the shell with nothing quoted, so paths and arguments must hold no
    // spaces or shell characters. Both output files are overwritten by the next run; the result
    // holds their text, so several ToolRuns can be compared side by side.
    ToolRun run(const std::string& args) {
        fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        std::string command = std::string(ROADTOOL_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
        int status = std::system(command.c_str());
        // A shell ended by a signal gives -1, and a shell that outlives a crashed tool reports a
        // code above 128. Neither can pass for the 0 or 1 the tests expect.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
    }

    // Without "evenly" the tool drops points where the road hardly turns; with it the samples are
    // equally spaced. A failed run is only recorded here, since ASSERT cannot be used in a
    // function that returns a value; parsing output that is not JSON then throws and ends the
    // test.
    Json sample(const fs::path& road, bool evenly = false) {
        ToolRun r = run("sample " + road.string() + (evenly ? " --even" : ""));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Json::parse(r.out);
    }

    fs::path dir_;
};

// issueExamplePath() repeats these operations in code, so change the two together. The stale-scene
// test also searches this text for "[0,0,9]", spelled without spaces.
const char* kIssueExample = R"({ "start": [0, 0, 0],
  "ops": [ {"op": "AddSegmentTowards", "dir": [0,0,1], "length": 10, "curveExtension": 2, "curveSpread": 0.5},
           {"op": "AppendSegmentTowards", "dir": [1,0,0], "length": 10, "curveExtension": 2, "curveSpread": 0.5},
           {"op": "AddSegmentAt", "SegEnd": [5,0,30], "curveSpread": 0.5},
           {"op": "MovePoint", "i": 1, "pos": [0,0,9], "auto": true},
           {"op": "MoveCurveController", "i": 2, "pos": [1,0,11], "mirror": true, "matchSize": false} ],
  "sampling": {"spacing": 1, "minDeltaAngle": 1, "precision": 4},
  "width": 6 })";

// Makes the path by direct library calls, as the reference for the tool's output. Sampling values
// and width are not part of a Path, so the tests pass or check those themselves.
Path issueExamplePath() {
    Path p(Vec3(0));
    p.AddSegmentTowards(Vec3(0, 0, 1), 10, 2, 0.5f);
    p.AppendSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f);
    p.AddSegmentAt(Vec3(5, 0, 30), 0.5f);
    p.MovePoint(1, Vec3(0, 0, 9), true);
    p.MoveCurveController(2, Vec3(1, 0, 11), true, false);
    return p;
}

TEST_F(RoadTool, SamplesTheWorkedExamples) {
    auto straight = write("straight.json", R"({"start": [0, 0, 0], "ops": [
        {"op": "AddSegmentTowards", "dir": [0, 0, 1], "length": 10, "curveExtension": 2, "curveSpread": 0.5}]})");
    auto bend = write("bend.json", R"({"start": [0, 0, 0], "ops": [
        {"op": "AddSegmentTowards", "dir": [0, 0, 1], "length": 10, "curveExtension": 2, "curveSpread": 0.5},
        {"op": "AddSegmentTowards", "dir": [1, 0, 0], "length": 10, "curveExtension": 2, "curveSpread": 0.5}],
        "sampling": {"spacing": 1, "minDeltaAngle": 1, "precision": 4}})");
    Json evenly = sample(straight, true), turns = sample(straight), bendTurns = sample(bend);
    // The same straight road gives 11 even samples but needs just 2 points when sampled by
    // turning. It has no "sampling" block, so this runs on the tool's defaults.
    EXPECT_EQ(evenly["points"].size(), 11u);
    EXPECT_EQ(turns["points"].size(), 2u);
    EXPECT_NEAR(evenly["meshLength"].get<double>(), 9.97003, 1e-5);
    // Ties in with the length above: 10 - 9.97003 = 0.02997, which is twice 0.014985.
    EXPECT_NEAR(evenly["points"][0]["position"][2].get<double>(), 0.014985, 1e-7);
    // The identity quaternion with w last: a road heading along +z has no rotation.
    EXPECT_EQ(evenly["points"][0]["rotation"], Json::parse("[0.0, 0.0, 0.0, 1.0]"));
    EXPECT_EQ(bendTurns["points"].size(), 13u);
    EXPECT_NEAR(bendTurns["meshLength"].get<double>(), 20.34, 0.005);
}

TEST_F(RoadTool, PrintsThePathTheEditingOperationsMake) {
    // The file written here is read again by the sample run further down.
    ToolRun r = run("path " + write("road.json", kIssueExample).string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Json printed = Json::parse(r.out);
    EXPECT_EQ(printed, pathToJson(issueExamplePath()));

    // And the samples are the library's, to the bit.
    Json sampled = sample(dir_ / "road.json");
    float length = 0;
    // 1, 1 and 4 repeat the "sampling" block of kIssueExample; length is filled in by the call.
    auto expected = issueExamplePath().PathToVertexSplineOpti(1, 1, length, 4);
    EXPECT_EQ(sampled["points"], splinePointsToJson(expected));
    EXPECT_EQ(sampled["meshLength"].get<double>(), json_detail::exact(length));
}

// The road sits below another object and its MeshDataHolder comes second, so the build has to
// search children and pick the component by type. "note" is a field the build must leave alone,
// and "ground" serves the case of an object without the component.
const char* kScene = R"({
  "objects": [
    {"id": "ground", "name": "Ground", "position": [0, 0, 0], "components": []},
    {"id": "level", "name": "Level", "children": [
      {"id": "road", "name": "Road", "rotation": {"euler": [0, 90, 0]},
       "components": [
         {"type": "MeshRenderer", "fields": {"material": "road"}},
         {"type": "MeshDataHolder", "fields": {"note": "kept", "width": 1, "mesh": {"vertices": []}}}]}]}]
})";

TEST_F(RoadTool, BuildStoresTheRoadAndChangesNothingElse) {
    fs::path scene = write("scene.json", kScene);
    ToolRun r =
        run("build " + write("road.json", kIssueExample).string() + " --scene " + scene.string() + " --object road");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    Json after = Json::parse(readFile(scene));
    // Level, then its child Road, then the MeshDataHolder. This is a reference into "after", so
    // the erasing below changes the document that is compared at the end.
    Json& fields = after["objects"][1]["children"][0]["components"][1]["fields"];
    auto stored = readStoredRoad(fields);
    ASSERT_TRUE(stored.ok()) << stored.error();
    float length = 0;
    EXPECT_EQ(stored->splinePoints, issueExamplePath().PathToVertexSplineOpti(1, 1, length, 4));
    EXPECT_EQ(stored->path.SegmentEnds(), issueExamplePath().SegmentEnds());
    // Taken from the description, replacing the 1 that the scene held.
    EXPECT_EQ(stored->width, 6);
    EXPECT_EQ(stored->meshSpacing, 1);
    EXPECT_FALSE(fields.contains(stored::kRetiredMesh)) << "the game builds the surface itself";

    Json before = Json::parse(kScene);
    Json& beforeFields = before["objects"][1]["children"][0]["components"][1]["fields"];
    // Take the keys the build may change out of both documents; whatever is left must match.
    // Erasing a key that one side lacks does nothing.
    for (const char* key :
         {stored::kPath, stored::kSplinePoints, stored::kWidth, stored::kMeshSpacing, stored::kRetiredMesh}) {
        fields.erase(key);
        beforeFields.erase(key);
    }
    // This comparison ignores the order of keys in an object, which is why the raw text is
    // searched as well.
    EXPECT_EQ(after, before);
    // Key order is the file's own: "id" still leads every object.
    EXPECT_LT(readFile(scene).find("\"id\": \"ground\""), readFile(scene).find("\"name\": \"Ground\""));
}

TEST_F(RoadTool, BuildIsIdempotentAndItsCheckNamesAStaleScene) {
    fs::path scene = write("scene.json", kScene), road = write("road.json", kIssueExample);
    std::string build = "build " + road.string() + " --scene " + scene.string() + " --object road";
    // With --check, exit code 1 means that the scene differs from what a build would store.
    ASSERT_EQ(run(build + " --check").exitCode, 1) << "the scene holds no road yet";
    EXPECT_EQ(readFile(scene), kScene) << "a check writes nothing";
    ASSERT_EQ(run(build).exitCode, 0);
    const std::string built = readFile(scene);
    // Taken before the second build, because equal contents alone would not reveal a rewrite with
    // the same bytes.
    auto stamp = fs::last_write_time(scene);

    ToolRun again = run(build), check = run(build + " --check");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("up to date"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(scene), built);
    EXPECT_EQ(fs::last_write_time(scene), stamp) << "a scene already up to date is not rewritten";
    EXPECT_EQ(check.exitCode, 0) << check.err;

    // The designer moves a point: the stored road is stale until the next build.
    std::string moved = kIssueExample;
    // 7 is the length of "[0,0,9]". If that text were gone from the example, replace would throw
    // rather than leave the road unmoved.
    moved.replace(moved.find("[0,0,9]"), 7, "[0,0,8]");
    // Same file name, so the command in "build" now reads the moved road.
    write("road.json", moved);
    check = run(build + " --check");
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find(scene.string() + ": road \"road\" is not what"), std::string::npos) << check.err;
    EXPECT_EQ(readFile(scene), built);
}

TEST_F(RoadTool, BadInputGetsOneErrorLineAndWritesNothing) {
    // One good segment, then the given operations, then any further top-level keys.
    auto withOps = [](const std::string& ops, const std::string& more = "") {
        // The good segment is ops[0], so a faulty operation is reported as ops[1], and the path
        // then has points 0 and 1, which makes index 2 the first one out of range. "more" must
        // bring its own leading comma.
        return std::string(R"({"start": [0, 0, 0], "ops": [{"op": "AddSegmentTowards", "dir": [0, 0, 1], "length": 10,
            "curveExtension": 2, "curveSpread": 0.5})") +
               (ops.empty() ? "" : ", " + ops) + "]" + more + "}";
    };
    struct Case {
        const char* name;
        std::string description;
        // Only a part of the line has to match, so paths and other wording around it are free to
        // change.
        std::string expected;   // in the error line
        std::string object = "road";
    };
    // Some values are picked to fail at a given stage. 1e999 overflows a double, so parsing itself
    // fails, while 1e39 fits a double but not a float (about 3.4e38) and is refused as an
    // argument. The newline inside the long operation name must come out escaped, or the error
    // would take more than one line.
    const Case cases[] = {
        {"unknown operation", withOps(R"({"op": "Teleport"})"), "ops[1]: unknown operation \"Teleport\""},
        {"missing argument", withOps(R"({"op": "AddSegmentAt", "SegEnd": [0, 0, 20]})"),
         "ops[1] (AddSegmentAt): missing argument \"curveSpread\""},
        {"misspelt argument", withOps(R"({"op": "AddSegmentAt", "SegEnd": [0, 0, 20], "curveSpread": 1, "spread": 1})"),
         "ops[1] (AddSegmentAt): unknown argument \"spread\""},
        {"wrong type", withOps(R"({"op": "MovePoint", "i": "one", "pos": [0, 0, 9], "auto": true})"),
         "ops[1] (MovePoint): argument \"i\": expected a whole number"},
        {"short vector", withOps(R"({"op": "MovePoint", "i": 1, "pos": [0, 9], "auto": true})"),
         "ops[1] (MovePoint): argument \"pos\": expected [x, y, z]"},
        {"point out of range", withOps(R"({"op": "MovePoint", "i": 2, "pos": [0, 0, 9], "auto": true})"),
         "ops[1] (MovePoint): argument \"i\": 2 is not a point (the path has points 0..1)"},
        {"controller out of range",
         withOps(R"({"op": "MoveCurveController", "i": -1, "pos": [0, 0, 9], "mirror": true, "matchSize": true})"),
         "ops[1] (MoveCurveController): argument \"i\": -1 is not a curve controller"},
        {"vertical without history",
         R"({"start": [0, 0, 0], "ops": [{"op": "AddSegmentAt", "SegEnd": [0, 0, 10], "curveSpread": 0.5},
             {"op": "AddSegmentTowards", "dir": [0, 1, 0], "length": 5, "curveExtension": 0, "curveSpread": 0.5}]})",
         "ops[1] (AddSegmentTowards): argument \"dir\": a vertical segment needs"},
        {"not JSON", "{\"start\": [0, 0, 0], \"ops\": [", "not valid JSON"},
        {"number beyond range", "{\"start\": [1e999, 0, 0], \"ops\": []}", "not valid JSON"},
        {"no start", R"({"ops": []})", "missing argument \"start\""},
        {"bad spacing", withOps("", R"(, "sampling": {"spacing": 0})"),
         "sampling: argument \"spacing\": must be greater than 0"},
        {"no segment", R"({"start": [0, 0, 0], "ops": []})", "the road has no segment"},
        {"a curve too long to sample",
         withOps(
             R"({"op": "AddSegmentTowards", "dir": [1, 0, 0], "length": 10, "curveExtension": 123456789, "curveSpread": 0.5})"),
         "sampling steps, more than the limit"},
        {"a spacing too fine to sample", withOps("", R"(, "sampling": {"spacing": 1e-7})"), "more than the limit"},
        {"nested too deep", "{\"start\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
         "nested deeper than 100 levels"},
        {"a long name with a newline", withOps(R"({"op": "Tele\nport)" + std::string(50000, 'x') + R"("})"),
         "unknown operation \"Tele\\nportxxx"},
        {"huge number", withOps(R"({"op": "AddSegmentAt", "SegEnd": [1e39, 0, 0], "curveSpread": 0.5})"),
         "argument \"SegEnd\": 1e+39 is too large"},
        {"unknown object", withOps(""), "no object with id \"nowhere\"", "nowhere"},
        {"object without the component", withOps(""), "object \"ground\" has no MeshDataHolder component", "ground"},
    };
    // Written once for all cases, so a change made by one of them would show in the check after
    // that run.
    fs::path scene = write("scene.json", kScene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path road = write("road.json", c.description);
        // A faulty description has to be refused in the same way whether the road is stored or
        // just sampled.
        for (const std::string& command :
             {std::string("build ") + road.string() + " --scene " + scene.string() + " --object " + c.object,
              std::string("sample ") + road.string()}) {
            // These descriptions are valid and sample takes no scene, so it would have nothing to
            // refuse.
            if (c.object != "road" && command.rfind("sample", 0) == 0) continue;   // scene faults only
            ToolRun r = run(command);
            EXPECT_EQ(r.exitCode, 1) << command;
            EXPECT_TRUE(r.out.empty()) << r.out;
            // Exactly one line break, even for the 50000-character name.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
            EXPECT_EQ(readFile(scene), kScene);
        }
    }
}

TEST_F(RoadTool, PreviewDrawsAPicture) {
    fs::path png = dir_ / "road.png";
    ToolRun r = run("preview " + write("road.json", kIssueExample).string() + " --png " + png.string() + " --size 256");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = readFile(png);
    // Stops the test on an empty or tiny file before substr looks into it.
    ASSERT_GT(bytes.size(), 100u);
    // A PNG file opens with a non-text byte, followed by these three letters.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// ---- the roads of the meter levels -----------------------------------------------------------

struct LevelRoad {
    double length;
    double sharpestTurn;   // degrees per unit of road, the most over any 3-unit stretch
    double worstShortcut;   // how far the kept points' polyline strays from the even samples
};

Vec3 vec(const Json& j) { return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); }

// Projects p onto each segment and clamps to its ends. For a segment (0,0,0) to (0,0,10) and p =
// (3,0,14), t is 140/100, clamped to 1, and the distance is 5. Repeated points would divide 0 by
// 0, so they use t = 0. A line of fewer than two points gives INFINITY, which fails the caller's
// limit.
float distanceToPolyline(Vec3 p, const std::vector<Vec3>& line) {
    float best = INFINITY;
    for (std::size_t k = 1; k < line.size(); ++k) {
        Vec3 a = line[k - 1], ab = line[k] - a;
        float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0;
        best = std::min(best, glm::distance(p, a + ab * t));
    }
    return best;
}

TEST_F(RoadTool, LevelRoadsAreCurvedWithinTheirLengthAndEachHarderThanTheLast) {
    std::vector<LevelRoad> roads;
    // Listed from easiest to hardest; the comparisons at the end rely on this order.
    for (const char* name : {"level02", "level04", "level14"}) {
        SCOPED_TRACE(name);
        fs::path file = fs::path(RUNNER_SOURCE_DIR) / "assets" / "roads" / (std::string(name) + ".road.json");
        // The even samples stand for the true curve, the kept points for the simplified line
        // measured against it.
        Json evenly = sample(file, true), kept = sample(file);
        std::vector<Vec3> even, keptLine;
        for (const Json& p : evenly["points"]) even.push_back(vec(p["position"]));
        for (const Json& p : kept["points"]) keptLine.push_back(vec(p["position"]));
        LevelRoad road{kept["meshLength"].get<double>(), 0, 0};
        for (std::size_t k = 3; k < even.size(); ++k) {
            // The directions of the first and last steps in a window of four samples. Fewer than
            // four samples leave the sharpest turn at 0, which fails the curve check.
            Vec3 before = even[k - 2] - even[k - 3], after = even[k] - even[k - 1];
            // Rounding can push the dot product just past 1, where acos gives NaN and std::max
            // would silently drop the stretch; hence the clamp. A change of 9 degrees between
            // samples 3 units apart counts as 3 degrees per unit.
            double turn = glm::degrees(
                std::acos(std::clamp(glm::dot(glm::normalize(before), glm::normalize(after)), -1.0f, 1.0f)));
            road.sharpestTurn = std::max(road.sharpestTurn, turn / glm::distance(even[k - 3], even[k]));
        }
        // Measured from the samples to the line, not the other way round: kept points can lie on
        // the curve while the straight pieces between them cut a corner.
        for (Vec3 p : even) road.worstShortcut = std::max(road.worstShortcut, double(distanceToPolyline(p, keptLine)));
        EXPECT_GE(road.length, 120);
        EXPECT_LE(road.length, 220);
        EXPECT_GT(road.sharpestTurn, 2) << "a meter road should curve";
        EXPECT_LT(road.worstShortcut, 0.25) << "the runner would leave the drawn road";
        roads.push_back(road);
    }
    // Strictly sharper from one level to the next; equal turns fail too.
    EXPECT_LT(roads[0].sharpestTurn, roads[1].sharpestTurn);
    EXPECT_LT(roads[1].sharpestTurn, roads[2].sharpestTurn);
}

}   // namespace
}   // namespace road
