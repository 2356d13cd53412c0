// tests/levels/level_sounds_test.cpp - what a player hears: the clips that whole headless plays of
// the levels produce, counted per clip (frames may shift, counts may not), the music under them,
// the mix itself as --audio-out writes it, and a click on every button of every scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/services/wav.h"

namespace {

const std::filesystem::path kSource = RUNNER_SOURCE_DIR;
using ClipCounts = std::map<std::string, int>;

struct Play {
    ClipCounts sounds;
    std::vector<std::string> music;   // the loops, in the order they started
    platform::Pcm mix;   // with `withMix`: what a player hears
};

// Plays one input script from the start of the level at `buildIndex`, and reads its trace (and the mix).
Play play(int buildIndex, const std::string& script, bool withMix = false, int frames = 2600) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("runner_level_sounds_" + script + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(RUNNER_BINARY) + " --headless --data-dir " +
        dir.string() + " --level " + std::to_string(buildIndex) + " --frames " + std::to_string(frames) + " --input " +
        (kSource / "tests/levels" / script).string() + " --trace " + (dir / "trace.jsonl").string() +
        (withMix ? " --audio-out " + (dir / "mix.wav").string() : "") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Play heard;
    std::ifstream trace(dir / "trace.jsonl");
    for (std::string line; std::getline(trace, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event.value("kind", "") == "sound") ++heard.sounds[event.at("clip").get<std::string>()];
        if (event.value("kind", "") == "music") heard.music.push_back(event.at("clip").get<std::string>());
    }
    if (withMix) {
        std::ifstream in(dir / "mix.wav", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto mix = platform::parseWav(bytes);
        EXPECT_TRUE(mix) << mix.error();
        if (mix) heard.mix = std::move(mix.value());
    }
    std::filesystem::remove_all(dir);
    return heard;
}

ClipCounts soundsOfPlay(int buildIndex, const std::string& script) { return play(buildIndex, script).sounds; }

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
        // Nine fans join, a leader reaches the entrance, the door breaks, the win sting; no leader is lost.
        {1, "level01.win.json", {{"join", 9}, {"entrance", 1}, {"door_break", 1}, {"win", 1}}},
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

// The events of the game's own code sound too: one play of each kind of level brings them all.
TEST(LevelSounds, EveryEventOfTheLevelsHasItsSound) {
    struct Case {
        int buildIndex;
        const char* script;
        int frames;
        ClipCounts atLeast;
    };
    const Case cases[] = {
        // A fight, leaders lost in it, the entrance.
        {3, "level03.win.json", 2600, {{"fight", 1}, {"death", 1}, {"entrance", 1}, {"door_break", 1}, {"win", 1}}},
        // Greens taken, gates passed (each blue one takes a move), the stair.
        {14, "level14.win.json", 2600, {{"green", 35}, {"gate", 6}, {"move_lost", 5}, {"stair_step", 1}, {"win", 1}}},
        // Never steered: the runner runs into a crate and stays held there, bumping.
        {4, "level04.held.json", 700, {{"crate", 1}, {"held", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ClipCounts heard = play(c.buildIndex, c.script, false, c.frames).sounds;
        for (const auto& [clip, n] : c.atLeast) EXPECT_GE(heard.count(clip) ? heard.at(clip) : 0, n) << clip;
    }
}

// The mix a player hears (--audio-out): from the start screen's loop to the level's and back, music
// or effects are heard in most of every second (the staccato loops dip between their notes), and
// nothing clips.
TEST(LevelSounds, TheMixIsNeverSilentThroughAWonCrowdAndMeterLevel) {
    struct Case {
        int buildIndex;
        const char* script;
        std::vector<std::string> music;
    };
    const Case cases[] = {
        {3, "level03.win.json", {"music_menu", "music_crowd"}},
        {2, "level02.win.json", {"music_menu", "music_meter", "music_menu"}},   // NEXT: the next start screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Play heard = play(c.buildIndex, c.script, true);
        EXPECT_EQ(heard.music, c.music);
        const std::vector<float>& mix = heard.mix.samples;
        ASSERT_EQ(heard.mix.rate, 22050);
        EXPECT_NEAR(double(mix.size()), 2600.0 / 60 * 22050, 22050.0 / 60);   // the game's time, all of it
        // Every second after the first (the music fades in): 35 of its 50 stretches above -50 dBFS.
        const std::size_t second = 22050, stretch = second / 50;
        int quietSeconds = 0;
        float peak = 0;
        for (std::size_t s = second; s + second <= mix.size(); s += second) {
            int heardStretches = 0;
            for (std::size_t at = s; at < s + second; at += stretch) {
                double power = 0;
                for (std::size_t i = at; i < at + stretch; ++i) power += double(mix[i]) * mix[i];
                if (10 * std::log10(power / double(stretch) + 1e-20) > -50) ++heardStretches;
            }
            if (heardStretches < 35) ++quietSeconds;
        }
        for (float v : mix) peak = std::max(peak, std::abs(v));
        EXPECT_EQ(quietSeconds, 0);
        EXPECT_LT(peak, 0.99f);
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
