// tests/app/app_test.cpp - the runner binary from the command line, as a player's machine and a
// level designer start it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "platform/services/progress_store.h"

namespace {

// Runs the built binary through the shell and judges it from outside, by its exit code, its two
// output streams and the files it leaves behind. Each test takes its own scratch directory, writes
// any input files there, launches the binary, and then opens the progress store or parses the
// trace and analytics lines. Launches share state only through that data directory, which is how
// the campaign test carries progress from one process to the next. The no-display test builds its
// own command, because runner() sets a video driver.
struct Outcome {
    int exitCode;
    std::string out, err;
};

// The process id keeps test processes running side by side apart, and clearing the directory first
// removes leftovers from an earlier process with the same id. Within one process a repeated name
// would wipe the earlier directory, so every test passes a different one.
std::filesystem::path scratchDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("runner_app_test_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Outcome runner(const std::string& args, const std::filesystem::path& dir, const std::string& before = "") {
    const std::string errFile = (dir / "stderr.txt").string();
    const std::string command = before + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                std::string(RUNNER_BINARY) + " " + args + " 2>" + errFile;
    Outcome r{};
    FILE* p = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream s;
    s << err.rdbuf();
    r.err = s.str();
    return r;
}

// Expects one JSON value per line. A malformed line throws and fails the test, while a file that
// cannot be opened gives an empty list, so the callers' "seen" flags stay false and fail there.
std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}   // namespace

TEST(Headless, AFirstStartFillsTheStoreAndReportsTheFirstLevel) {
    auto dir = scratchDir("first");
    Outcome r =
        runner("--headless --data-dir " + dir.string() + " --frames 30 --trace " + (dir / "t.jsonl").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto store = platform::ProgressStore::openFile(dir / "progress.db");
    ASSERT_TRUE(store->isPersistent());
    // The ten progress keys; the level's first hint is remembered beside them.
    const auto entries = store->entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.first.starts_with("HINT"); }),
              10);
    EXPECT_EQ(store->getInt("start"), 1);
    EXPECT_EQ(store->getInt("SCENEX"), 1);
    bool loadedLevel = false, reported = false;
    for (const auto& line : readTrace(dir / "t.jsonl")) {
        ASSERT_TRUE(line.contains("frame") && line.contains("kind"));
        loadedLevel = loadedLevel || (line["kind"] == "scene" && line["buildIndex"] == 1);
        reported = reported || (line["kind"] == "analytics" && line["event"] == "started" && line["level"] == "Level1");
    }
    EXPECT_TRUE(loadedLevel);
    EXPECT_TRUE(reported);
    std::ifstream analytics(dir / "analytics.jsonl");
    std::string first;
    ASSERT_TRUE(std::getline(analytics, first));
    EXPECT_EQ(nlohmann::json::parse(first)["level"], "Level1");
}

TEST(Headless, TheDevelopmentKeyAdvancesTheStoredProgress) {
    auto dir = scratchDir("nkey");
    std::ofstream(dir / "input.json") << R"([{"frame": 20, "key": "N"}])";
    Outcome r =
        runner("--headless --data-dir " + dir.string() + " --frames 60 --input " + (dir / "input.json").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto store = platform::ProgressStore::openFile(dir / "progress.db");
    // One step adds 1 to each counter, so these values also pin the first-start ones: 1, 2 and 0.
    EXPECT_EQ(store->getInt("CURRENTLEVEL"), 2);
    EXPECT_EQ(store->getInt("NEXTLEVEL"), 3);
    EXPECT_EQ(store->getInt("COLOR"), 1);
}

// The whole game as a player meets it across launches: each launch continues from the stored
// progress, wins that level with its script and quits. The build order, the wrap after the last
// level and the payouts of the meter levels all come from the game's own files.
TEST(Headless, EachLaunchContinuesTheCampaignAndTheLastLevelWrapsToTheFirst) {
    auto dir = scratchDir("campaign");
    const std::filesystem::path source = RUNNER_SOURCE_DIR;
    const int levels = static_cast<int>(
        nlohmann::json::parse(std::ifstream(source / "assets/scenes/build.json"))["scenes"].size() - 1);
    int diamonds = 0;
    std::vector<std::string> expected;
    for (int level = 1; level <= levels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.win.json", level);
        const std::string script = (source / "tests/levels" / name).string();
        Outcome r = runner("--headless --data-dir " + dir.string() + " --frames 3600 --input " + script, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto store = platform::ProgressStore::openFile(dir / "progress.db");
        EXPECT_EQ(store->getInt("CURRENTLEVEL"), level + 1);
        EXPECT_EQ(store->getInt("SCENEX"), level % levels + 1);
        if (level % 2 == 0) {
            EXPECT_GT(store->getInt("DIAMONDS"), diamonds) << "a meter level pays";
        }
        diamonds = store->getInt("DIAMONDS");
        expected.push_back("Level" + std::to_string(level + 1));
    }
    // After the last level the first scene comes back, counted as the level after it.
    Outcome r =
        runner("--headless --data-dir " + dir.string() + " --frames 30 --trace " + (dir / "t.jsonl").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool replayed = false;
    const std::string next = "Level" + std::to_string(levels + 1);
    for (const auto& line : readTrace(dir / "t.jsonl"))
        replayed = replayed || (line["kind"] == "analytics" && line["event"] == "started" && line["level"] == next);
    EXPECT_TRUE(replayed);
    std::vector<std::string> won;
    std::ifstream analytics(dir / "analytics.jsonl");
    for (std::string line; std::getline(analytics, line);) {
        auto event = nlohmann::json::parse(line);
        if (event["event"] == "finished") {
            EXPECT_TRUE(event["completed"].get<bool>()) << line;
            won.push_back(event["level"]);
        }
    }
    EXPECT_EQ(won, expected);
}

TEST(CommandLine, BadInputGetsOneClearErrorAndAFailingExit) {
    auto dir = scratchDir("bad");
    std::ofstream(dir / "broken.json")
        << R"({"objects": [{"name": "Shell", "components": [{"type": "LevelLoader", "fields": {"totalLevels": "six"}}]}]})";
    std::ofstream(dir / "notjson.json") << "{ objects: ";
    std::ofstream(dir / "input.json") << R"([{"frame": "soon", "key": "N"}])";
    struct Case {
        std::string args;
        std::string message;
        int exitCode;
    };
    const Case kCases[] = {
        {"--check " + (dir / "broken.json").string(),
         "broken.json: object 'Shell', component 'LevelLoader', field 'totalLevels': expected a whole number", 1},
        {"--check " + (dir / "notjson.json").string(), "notjson.json: not valid JSON", 1},
        {"--check " + (dir / "missing.json").string(), "missing.json: cannot be read", 1},
        {"--headless --data-dir " + dir.string() + " --input " + (dir / "input.json").string(), "input.json", 1},
        {"--frames lots", "--frames: expected a frame count", 2},
        {"--wings", "unknown option '--wings'", 2},
        // Files that are no files, and outputs that cannot be written: one line, no hang.
        {"--headless --data-dir " + dir.string() + " --input /dev/zero",
         "/dev/zero: cannot be read (not a regular file", 1},
        {"--headless --data-dir " + dir.string() + " --input " + (dir / "fifo").string(),
         "fifo: cannot be read (not a regular file but a pipe)", 1},
        {"--check " + (dir / "fifo").string(), "fifo: cannot be read (not a regular file but a pipe)", 1},
        {"--headless --data-dir " + dir.string() + " --frames 5 --trace " + (dir / "fifo").string(),
         "a pipe that no program reads", 1},
        {"--headless --data-dir " + dir.string() + " --frames 5 --trace /dev/full",
         "trace /dev/full: cannot be written (No space left on device)", 1},
        {"--headless --data-dir " + dir.string() + " --frames 5 --screenshot 2:/dev/full",
         "screenshot /dev/full: cannot be written (No space left on device)", 1},
        {"--headless --data-dir " + dir.string() + " --frames 600 --audio-out /dev/full",
         "audio-out /dev/full: cannot be written (No space left on device)", 1},
        {"--headless --data-dir " + dir.string() + " --frames 5 --audio-out " + (dir / "no/such/mix.wav").string(),
         "mix.wav: cannot be written (No such file or directory)", 1},
    };
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args);
        Outcome r = runner(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(runner("--check " + std::string(RUNNER_SOURCE_DIR) + "/assets/scenes/loader.json", dir).exitCode, 0);
}

// A file-size limit (ulimit -f) is a full disk to every writer: the store plays on from memory,
// the screenshot says it was not written, and nothing is killed.
TEST(Headless, AFileSizeLimitIsOneLineForEachWriterNotAKill) {
    auto dir = scratchDir("ulimit");
    const std::filesystem::path shot = dir / "shot.png";
    Outcome r = runner("--headless --data-dir " + dir.string() + " --frames 30 --screenshot 2:" + shot.string(), dir,
                       "ulimit -f 1; ");   // 1 KiB: a line of stderr, not a store page or a picture
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("progress store: cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("screenshot " + shot.string() + ": cannot be written (File too large)"), std::string::npos)
        << r.err;
}

// Games started together on an empty folder make one store between them; the ones that do not
// write it say so, once, and play.
TEST(Headless, GamesStartedTogetherOnAnEmptyFolderMakeOneStore) {
    auto dir = scratchDir("together");
    std::vector<FILE*> games;
    for (int i = 0; i < 8; ++i) {
        const std::string command = "SDL_AUDIODRIVER=dummy " + std::string(RUNNER_BINARY) + " --headless --data-dir " +
                                    (dir / "data").string() + " --frames 30 2>&1";
        games.push_back(::popen(command.c_str(), "r"));
    }
    int writers = 0;
    for (FILE* game : games) {
        std::string out;
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), game)) out.append(buf.data(), n);
        const int status = ::pclose(game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        if (out.empty()) {
            ++writers;
        } else {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
            EXPECT_NE(out.find("is in use by another runner"), std::string::npos) << out;
        }
    }
    EXPECT_GE(writers, 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
    auto store = platform::ProgressStore::openFile(dir / "data" / "progress.db");
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getInt("start"), 1);
}

// Without a display, or with one that cannot be reached, the window game would run on an
// invisible surface; it says so at once instead.
TEST(WindowGame, WithNoDisplayFailsAtOnceAndPointsToHeadless) {
    auto dir = scratchDir("nodisplay");
    const std::string errFile = (dir / "stderr.txt").string();
    // None, and one no X server answers (X servers here listen on no TCP port).
    for (const char* display : {"-u DISPLAY", "DISPLAY=127.0.0.1:59"}) {
        SCOPED_TRACE(display);
        const std::string command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(display) +
                                    " SDL_AUDIODRIVER=dummy " + std::string(RUNNER_BINARY) + " --data-dir " +
                                    dir.string() + " --frames 5 2>" + errFile;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream err(errFile);
        std::stringstream text;
        text << err.rdbuf();
        const std::string message = text.str();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("--headless"), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(dir / "progress.db"));   // nothing was started
    }
}

TEST(CommandLine, FormatLaysFilesOutAndItsCheckNamesTheOnesOutOfForm) {
    auto dir = scratchDir("format");
    const std::string messy = R"({"objects": [{"name": "A", "position": [0, 1.5, 2]}]})";
    // The form ends with a newline and indents by two spaces, so this file must pass untouched.
    const std::string inForm = "{\n  \"objects\": []\n}\n";
    std::ofstream(dir / "messy.json") << messy;
    std::ofstream(dir / "tidy.json") << inForm;
    std::ofstream(dir / "broken.json") << "{ objects: ";
    auto read = [&](const char* name) {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // Each name gets a leading space, so the result can be appended straight to the options.
    auto files = [&](std::initializer_list<const char*> names) {
        std::string out;
        for (const char* n : names) {
            out += ' ';
            out += (dir / n).string();
        }
        return out;
    };

    Outcome check = runner("--format --check" + files({"messy.json", "tidy.json"}), dir);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find("messy.json: not in the level-file form"), std::string::npos) << check.err;
    EXPECT_EQ(check.err.find("tidy.json"), std::string::npos) << check.err;
    // With --check the file is only judged; its bytes must stay as they were.
    EXPECT_EQ(read("messy.json"), messy);

    // A broken file gets its one line and the others are still formatted.
    Outcome format = runner("--format" + files({"broken.json", "messy.json", "tidy.json"}), dir);
    // One unreadable file makes the whole run fail, although the files after it are still written.
    EXPECT_EQ(format.exitCode, 1);
    EXPECT_NE(format.err.find("broken.json: not valid JSON"), std::string::npos) << format.err;
    EXPECT_EQ(std::count(format.err.begin(), format.err.end(), '\n'), 1) << format.err;
    EXPECT_EQ(read("broken.json"), "{ objects: ");
    // Objects are spread over lines, while an array of numbers stays on one.
    EXPECT_EQ(read("messy.json"),
              "{\n  \"objects\": [\n    {\n      \"name\": \"A\",\n      \"position\": [0, 1.5, 2]\n"
              "    }\n  ]\n}\n");
    // What the formatter writes must satisfy its own check.
    EXPECT_EQ(runner("--format --check" + files({"messy.json", "tidy.json"}), dir).exitCode, 0);
    // Without a file to work on, the option counts as a command-line mistake, hence 2.
    EXPECT_EQ(runner("--format", dir).exitCode, 2);
}

TEST(CommandLine, ListsEveryBehaviourWithItsSceneFields) {
    auto dir = scratchDir("list");
    // Type names stand at the margin and their fields and operations are indented by two spaces.
    // The newline in each expected text pins the end of the line, so "int" cannot match a longer
    // type name.
    Outcome r = runner("--list-behaviours", dir);
    ASSERT_EQ(r.exitCode, 0);
    for (const char* expected : {"LevelLoader\n", "  totalLevels: int\n", "  loadingScreen: object\n", "CoreLoopUi\n",
                                 "  restartTheLevel(bool)\n", "PlayAudioClip\n", "  audioClip: sound\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
}

// A reference field names the type it refers to, whatever order the types were registered in.
TEST(CommandLine, ListsTheTypeOfEveryField) {
    auto dir = scratchDir("list-types");
    Outcome r = runner("--list-behaviours", dir);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream lines(r.out);
    std::string type, line;
    int fields = 0;
    while (std::getline(lines, line)) {
        // A line at the margin opens a new type; it is kept only to name the culprit in a failure
        // message.
        if (!line.starts_with("  ")) {
            type = line;
            continue;
        }
        if (line.ends_with(")")) continue;   // an operation
        ++fields;
        // A reference whose type was not known when the line was made would end right after "ref"
        // or the colon.
        EXPECT_FALSE(line.ends_with(": ") || line.ends_with(" ref ") || line.ends_with(" ref")) << type << line;
    }
    // The loop would also pass on empty output, so this floor shows that fields were really read.
    EXPECT_GT(fields, 200);
    for (const char* expected : {"  slider: ref Slider\n", "  fxSource: ref SoundSource\n",
                                 "  swerveInputSystem: ref SwerveInputSystem\n", "  road: ref MeshDataHolder\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
}

TEST(WindowGame, DrawsTheGameIntoItsWindow) {
    // SDL's offscreen video driver gives a real window surface with no display.
    auto dir = scratchDir("window");
    const auto shot = dir / "frame40.png";
    Outcome r = runner("--data-dir " + dir.string() + " --frames 40 --screenshot 40:" + shot.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels fixes the pixel size at four bytes whatever the file holds; channels
    // receives the file's own count.
    unsigned char* pixels = stbi_load(shot.string().c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    auto at = [&](int x, int y) {
        // Rows are stored one after another, so (20, 20) starts at byte 4 * (20 * 540 + 20) =
        // 43280.
        const unsigned char* p = pixels + 4 * (y * w + x);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // One point near the top left corner, and one in the middle column 60 rows above the bottom
    // edge.
    const auto sky = at(20, 20), road = at(270, 900);
    EXPECT_GT(sky[2], 150);   // a light blue sky, not a black window
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_NEAR(road[0], road[2], 40);   // the grey road under the leader
    EXPECT_GT(road[0], 60);
    // The loader hands its buffer to the caller. The checks above it are EXPECTs, which do not
    // return early, so this line is reached.
    stbi_image_free(pixels);
}

// --startup-report: one line when the first frame is drawn (the window only) and one when the first
// level has run its first frame, each naming the scene that frame played and what the world held.
TEST(CommandLine, TheStartupReportNamesTheFirstDrawnAndTheFirstLevelFrame) {
    auto dir = scratchDir("startup");
    auto lines = [](const std::string& out) {
        std::vector<std::string> said;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("startup: ")) said.push_back(line);
        return said;
    };
    const std::string level =
        "first level frame [0-9.]+ ms after the program started \\(shown frame [0-9]+, build index "
        "1, [0-9]+ objects, [0-9]+ shared libraries\\)";
    Outcome headless = runner("--headless --data-dir " + dir.string() + " --frames 20 --startup-report", dir);
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    auto said = lines(headless.out);
    ASSERT_EQ(said.size(), 1u) << headless.out;
    EXPECT_TRUE(std::regex_match(said[0], std::regex("startup: " + level))) << said[0];
    EXPECT_NE(said[0].find("(shown frame 7,"), std::string::npos) << said[0];   // 0.1 s of loader, then the level

    Outcome window = runner("--data-dir " + dir.string() + " --frames 20 --startup-report", dir);
    ASSERT_EQ(window.exitCode, 0) << window.err;
    said = lines(window.out);
    ASSERT_EQ(said.size(), 2u) << window.out;
    EXPECT_TRUE(std::regex_match(said[0], std::regex("startup: first drawn frame [0-9.]+ ms after the program started "
                                                     "\\(shown frame 1, build index 0, [0-9]+ objects, [0-9]+ "
                                                     "shared libraries\\)")))
        << said[0];
    EXPECT_TRUE(std::regex_match(said[1], std::regex("startup: " + level))) << said[1];
}

namespace {

// A player at level 2 (a meter level; its win script pays 6 diamonds x 5) with 100 diamonds.
std::filesystem::path playerAtLevelTwo(const std::string& name) {
    auto dir = scratchDir(name);
    auto store = platform::ProgressStore::openFile(dir / "progress.db");
    store->setMany({{"start", 1},
                    {"CURRENTLEVEL", 2},
                    {"NEXTLEVEL", 3},
                    {"SCENEX", 2},
                    {"DIAMONDS", 100},
                    {"COLOR", 1},
                    {"SOUND", 1},
                    {"VIBRATION", 1},
                    {"BEST", 0},
                    {"LEADER", 0}});
    return dir;
}

// Level 2's win script, without its press of NEXT unless `pressNext`; `nextFrame` is the frame of
// that press (the win panel is up by then).
std::string levelTwoScript(const std::filesystem::path& dir, bool pressNext, long* nextFrame = nullptr) {
    std::ifstream in(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels/level02.win.json");
    nlohmann::json events = nlohmann::json::parse(in), kept = nlohmann::json::array();
    for (const auto& e : events) {
        const bool isNext = e.contains("click") && e["click"] == "commonLevel/WinPanel/NextButton";
        if (isNext && nextFrame) *nextFrame = e["frame"].get<long>();
        if (pressNext || !isNext) kept.push_back(e);
    }
    const auto file = dir / "input.json";
    std::ofstream(file) << kept.dump();
    return file.string();
}

std::map<std::string, int> storedAfter(const std::filesystem::path& dir) {
    auto store = platform::ProgressStore::openFile(dir / "progress.db");
    return {{"CURRENTLEVEL", store->getInt("CURRENTLEVEL")},
            {"SCENEX", store->getInt("SCENEX")},
            {"DIAMONDS", store->getInt("DIAMONDS")}};
}

}   // namespace

// A quit during a won level (the frame limit at the win panel or with the diamonds in the air, or
// SIGTERM or SIGINT at the panel) pays the level as NEXT would, and the next start pays nothing again.
TEST(Headless, AQuitAfterAWinKeepsTheRewardAndTheNextStartPaysNothingMore) {
    const std::map<std::string, int> paid = {{"CURRENTLEVEL", 3}, {"SCENEX", 3}, {"DIAMONDS", 130}};
    struct FrameLimit {
        const char* name;
        long afterNext;   // frames after the script's press of NEXT
        bool pressNext;
    };
    for (const FrameLimit& c : {FrameLimit{"the frame limit at the panel", -1, false},
                                FrameLimit{"the frame limit with the diamonds flying", 5, true}}) {
        SCOPED_TRACE(c.name);
        auto dir = playerAtLevelTwo("quit_frames");
        long nextFrame = 0;
        const std::string script = levelTwoScript(dir, c.pressNext, &nextFrame);
        Outcome r = runner("--headless --data-dir " + dir.string() + " --frames " +
                               std::to_string(nextFrame + c.afterNext) + " --input " + script,
                           dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(storedAfter(dir), paid);
        r = runner("--headless --data-dir " + dir.string() + " --frames 120", dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(storedAfter(dir), paid);
    }
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        auto dir = playerAtLevelTwo("quit_signal");
        const std::string script = levelTwoScript(dir, false);
        const std::string trace = (dir / "t.jsonl").string();
        const std::string frames = "100000000";   // the panel waits for NEXT until the signal comes
        const char* argv[] = {RUNNER_BINARY, "--headless",   "--data-dir", dir.c_str(),   "--frames", frames.c_str(),
                              "--input",     script.c_str(), "--trace",    trace.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, RUNNER_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // The win panel has shown once the win's report is in the trace.
        bool atThePanel = false;
        for (int i = 0; i < 6000 && !atThePanel; ++i) {
            std::ifstream in(trace);
            std::stringstream text;
            text << in.rdbuf();
            atThePanel = text.str().find("\"finished\"") != std::string::npos;
            if (!atThePanel) ::usleep(10000);
        }
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(atThePanel);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(storedAfter(dir), paid);
    }
}
