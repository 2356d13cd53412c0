// tests/levels/level_sounds_test.cpp - what a player hears: the clips that whole headless plays of
// a crowd level and a meter level produce, counted per clip (frames may shift, counts may not), and
// a click on every button of every scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace {

const std::filesystem::path kSource = RUNNER_SOURCE_DIR;
using ClipCounts = std::map<std::string, int>;

// Plays one input script from the start of the level at `buildIndex` and counts the sounds of its trace.
ClipCounts soundsOfPlay(int buildIndex, const std::string& script) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("runner_level_sounds_" + script + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(RUNNER_BINARY) +
                                " --headless --data-dir " + dir.string() + " --level " + std::to_string(buildIndex) +
                                " --frames 2600 --input " + (kSource / "tests/levels" / script).string() + " --trace " +
                                (dir / "trace.jsonl").string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    ClipCounts counts;
    std::ifstream trace(dir / "trace.jsonl");
    for (std::string line; std::getline(trace, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event.value("kind", "") == "sound") ++counts[event.at("clip").get<std::string>()];
    }
    std::filesystem::remove_all(dir);
    return counts;
}

std::string describe(const ClipCounts& counts) {
    std::string text;
    for (const auto& [clip, n] : counts) text += clip + " x" + std::to_string(n) + "  ";
    return text;
}

// The scripts of tests/levels: a layout change that moves a pickup or a crowd changes these counts
// on purpose, and this table with it.
TEST(LevelSounds, WonAndLostPlaysOfACrowdAndAMeterLevelSoundTheirEvents) {
    struct Case {
        int buildIndex;
        const char* script;
        ClipCounts expected;
    };
    const Case cases[] = {
        // Nine fans join, the door breaks, the win sting; no leader is lost.
        {1, "level01.win.json", {{"join", 9}, {"door_break", 1}, {"win", 1}}},
        // The only leader runs into a non-fan crowd: its death, then the loss sting.
        {1, "level01.lose.json", {{"death", 1}, {"lose", 1}}},
        // Four good pickups, five stair steps, the win sting, NEXT, and 36 diamonds: six picked on
        // the stair, then each of the 30 paid (six times X5) arriving at the total.
        {2, "level02.win.json", {{"pickup", 4}, {"stair_step", 5}, {"win", 1}, {"button", 1}, {"diamond", 36}}},
        // Two mild bad pickups, then a hard one empties the meter: the loss sting, then RETRY.
        {2, "level02.lose.json", {{"pickup_bad", 3}, {"lose", 1}, {"button", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ClipCounts heard = soundsOfPlay(c.buildIndex, c.script);
        EXPECT_EQ(heard, c.expected) << "heard: " << describe(heard);
    }
}

// Every button clicks through an AudioEventPlay on its own object, with a clip that exists. The
// meter levels' tap-to-run surface is the start of the run, not a button one presses: it is silent.
TEST(LevelSounds, EveryButtonOfEverySceneClicks) {
    int buttons = 0;
    for (const auto& file : std::filesystem::directory_iterator(kSource / "assets/scenes")) {
        if (file.path().filename() == "build.json") continue;
        std::ifstream in(file.path());
        const auto scene = nlohmann::json::parse(in);
        std::vector<nlohmann::json> objects(scene.at("objects").begin(), scene.at("objects").end());
        while (!objects.empty()) {
            const nlohmann::json object = objects.back();
            objects.pop_back();
            for (const auto& child : object.value("children", nlohmann::json::array())) objects.push_back(child);
            const auto components = object.value("components", nlohmann::json::array());
            bool startsTheRun = false, playsClips = false;
            for (const auto& c : components) {
                startsTheRun = startsTheRun || c.at("type") == "StartControl";
                playsClips = playsClips || c.at("type") == "AudioEventPlay";
            }
            for (const auto& c : components) {
                if (c.at("type") != "Button" || startsTheRun) continue;
                ++buttons;
                SCOPED_TRACE(file.path().filename().string() + ": " + object.value("name", "?"));
                EXPECT_TRUE(playsClips);
                int clicks = 0;
                for (const auto& call : c.at("fields").at("onClick"))
                    if (call.at("component") == "AudioEventPlay" && call.at("target") == object.value("id", "")) {
                        ++clicks;
                        const std::string clip = call.at("args").at(0);
                        EXPECT_TRUE(std::filesystem::is_regular_file(kSource / "assets/sounds" / (clip + ".wav")))
                            << clip;
                    }
                EXPECT_EQ(clicks, 1);
            }
        }
    }
    EXPECT_GE(buttons, 2 + 3 * 6);   // NEXT, RETRY and the skin choice of each crowd level
}

}   // namespace
