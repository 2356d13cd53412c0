// tests/levels/frame_rate_test.cpp - the same finger path in time plays the same game at any frame
// rate: every level's win and lose script, re-timed for shown frames of 1/10 to 1/144 s and played as the
// window game plays (Engine::advance), ends the same way, with the same fans within one and the
// same payout as at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "crowd/the_leader.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"
#include "support/level_play.h"

using namespace platform;
namespace keys = shell::keys;

namespace {

const std::filesystem::path kSource = RUNNER_SOURCE_DIR;

// The shown frame at `rate` frames a second whose game frames first reach game frame `frame`
// (game frames are 1/60 s): where an event of a 60 Hz script lands when the same finger plays at
// `rate`. Frame 0 stays 0.
long shownFrameOf(long frame, int rate) {
    long k = long(std::ceil(double(frame) * rate / 60 - 1e-9));
    while (long(double(k) * 60 / rate + 1e-9) < frame) ++k;
    return k;
}

// The script of `file` with every event moved to its shown frame at `rate`.
std::string retimed(const std::filesystem::path& file, int rate) {
    std::ifstream in(file);
    nlohmann::json events = nlohmann::json::parse(in);
    for (auto& e : events) e["frame"] = shownFrameOf(e["frame"].get<long>(), rate);
    return events.dump();
}

struct Outcome {
    bool won = false, lost = false;
    int fans = 0;   // crowd levels: player leaders at the end; meter levels: the stair multiplier
    int payout = 0;   // diamonds added to the store
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.won ? "won" : o.lost ? "lost" : "unfinished") << ", fans " << o.fans << ", payout " << o.payout;
}

// Plays level `number` of the game's own build from the loader, by `script` re-timed for `rate`.
Outcome play(int number, const std::string& script, int rate) {
    LevelPlay game(LevelStart(number)
                       .script(retimed(kSource / "tests/levels" / script, rate))
                       .build(kSource / "assets/scenes/build.json")
                       .wallet(100));
    game.shownSeconds = 1.0 / rate;
    auto ended = [] {
        auto* loop = shell::CoreLoopUi::instance.get();
        return loop && (loop->hasWon || loop->hasLost);
    };
    game.runUntil([&] { return game.activeBuildIndex() == number; }, 3);
    game.runUntil(ended, 60);
    Outcome o;
    if (!ended()) return o;
    o.won = shell::CoreLoopUi::instance->hasWon;
    o.lost = shell::CoreLoopUi::instance->hasLost;
    if (shell::DiamondRewardSystem::instance && shell::DiamondRewardSystem::instance->multiplyer > 0) {
        o.fans = shell::DiamondRewardSystem::instance->multiplyer;
    } else {
        std::vector<crowd::TheLeader*> leaders;
        World::current().findAll(leaders);
        for (crowd::TheLeader* l : leaders) o.fans += !l->isOpponent;
    }
    // The script's NEXT, the flying diamonds and the restart, or their time.
    game.runUntil([&] { return game.activeBuildIndex() != number; }, 12);
    o.payout = game.key(keys::kDiamonds) - 100;
    return o;
}

}   // namespace

TEST(FrameRateScripts, RetimingKeepsEveryEventOnItsGameFrame) {
    // Each event lands on the first shown frame whose game frames reach it: at 30 Hz on frame 2k
    // or one later, at 144 Hz on exactly its own game frame.
    EXPECT_EQ(shownFrameOf(40, 30), 20);
    EXPECT_EQ(shownFrameOf(41, 30), 21);
    EXPECT_EQ(shownFrameOf(41, 10), 7);
    EXPECT_EQ(shownFrameOf(5, 144), 12);
    EXPECT_EQ(shownFrameOf(7, 120), 14);
    EXPECT_EQ(shownFrameOf(0, 90), 0);
}

class FrameRate : public ::testing::TestWithParam<int> {};

// Each level's win script wins and its lose script loses at every rate, as they do at 60.
TEST_P(FrameRate, EveryLevelScriptPlaysTheSameGameAtEveryRate) {
    const int level = GetParam();
    for (const char* ending : {"win", "lose"}) {
        char script[32];
        std::snprintf(script, sizeof script, "level%02d.%s.json", level, ending);
        SCOPED_TRACE(script);
        const Outcome at60 = play(level, script, 60);
        ASSERT_EQ(at60.won, ending == std::string("win")) << at60;
        ASSERT_NE(at60.won, at60.lost) << at60;
        for (int rate : {10, 30, 90, 120, 144}) {
            SCOPED_TRACE(std::to_string(rate) + " frames a second");
            const Outcome o = play(level, script, rate);
            EXPECT_EQ(o.won, at60.won) << o;
            EXPECT_EQ(o.lost, at60.lost) << o;
            EXPECT_LE(std::abs(o.fans - at60.fans), 1) << o << " against " << at60 << " at 60";
            EXPECT_EQ(o.payout, at60.payout) << o << " against " << at60 << " at 60";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameRate, ::testing::Range(1, 31),
                         [](const auto& info) { return "level" + std::to_string(info.param); });
