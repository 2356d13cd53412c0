// Whole plays of the meter levels through the real loader scene, driven by the same input
// scripts that `runner --headless --input` plays: a win high on the stair with its payout, a loss
// at meter 0, and a road finished short of the greens goal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "endings/moves_ui_manager.h"
#include "endings/the_ending_stair.h"
#include "endings/win_lose_condition.h"
#include "meter/player_state.h"
#include "meter/wall_bump.h"
#include "movement/traverse_spline.h"
#include "platform/scene/world.h"
#include "platform/services/input.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"
#include "support/files.h"
#include "support/level_play.h"

using namespace platform;
namespace keys = shell::keys;

namespace {

const std::filesystem::path kSource = RUNNER_SOURCE_DIR;

// The meter levels at build indices 1..3 behind the real loader scene.
std::filesystem::path meterBuild() {
    // One file per process: ctest runs these tests side by side, and a shared file could be read
    // while another process rewrites it.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("runner_meter_levels_build_" + std::to_string(::getpid()) + ".json");
    const std::filesystem::path scenes = kSource / "assets/scenes";
    std::ofstream(file) << "{ \"scenes\": [\"" << (scenes / "loader.json").string() << "\", \""
                        << (scenes / "level02.json").string() << "\", \"" << (scenes / "level04.json").string()
                        << "\", \"" << (scenes / "level14.json").string() << "\"] }";
    return file;
}

// A player part-way through the game, whose next level is the build index given.
struct MeterPlay : LevelPlay {
    static constexpr int kDiamondsBefore = 100;
    int diamondsBefore = kDiamondsBefore;
    MeterPlay(int buildIndex, int levelNumber, const char* script)
        : MeterPlay(buildIndex, levelNumber, readFile(kSource / "tests/levels" / script), 0) {}
    MeterPlay(int buildIndex, int levelNumber, const std::string& scriptText, int)
        : LevelPlay(LevelStart(buildIndex)
                        .script(scriptText)
                        .level(levelNumber)
                        .build(meterBuild())
                        .wallet(kDiamondsBefore)
                        .levels(3)) {
        EXPECT_TRUE(reachTheLevel(buildIndex));
    }
    meter::PlayerState& state() const { return *meter::PlayerState::instance; }
    shell::CoreLoopUi& loop() const { return *shell::CoreLoopUi::instance; }
    shell::DiamondRewardSystem& reward() const { return *shell::DiamondRewardSystem::instance; }
    movement::TraverseSpline& traverse() const { return *state().traverseSpline; }
    std::string text(const char* path) const {
        SceneObject* o = World::current().findByPath(path);
        auto* t = o ? o->getComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // METER_TRACE=1 prints the runner once a second: handy when tuning a script.
    bool runTraced(const std::function<bool()>& done, float seconds) {
        const bool print = std::getenv("METER_TRACE") != nullptr;
        int n = 0;
        return runUntil(
            [&] {
                if (print && n++ % 60 == 0 && meter::PlayerState::instance && state().traverseSpline)
                    std::printf("t=%5.1f point=%d x=%.2f meter=%.0f speed=%.1f\n", n / 60.0,
                                traverse().currentSplinePoint, state().object().localPosition().x, state().toValue,
                                traverse().traversalSpeed);
                return done();
            },
            seconds);
    }
    bool panelShown(const char* path) const { return World::current().findByPath(path)->activeSelf(); }
    std::vector<std::string> finished() const {
        std::vector<std::string> out;
        for (const AnalyticsEvent& e : analytics->events())
            if (e.event == "finished") out.push_back(std::string(e.completed ? "won " : "lost ") + e.level);
        return out;
    }
    int reachedStep() const {
        std::vector<endings::TheEndingStair*> steps;
        World::current().findAll(steps);
        int last = 0;
        for (auto* s : steps)
            if (s->hasActivated) last = std::max(last, s->amount);
        return last;
    }
};

struct Level {
    const char* name;
    int buildIndex;
    int number;
    int lastStep;
    int diamonds;
};
// Diamonds lie on the run-up and on steps; a step's diamond is picked up after its multiplier is set.
const Level kLevels[] = {{"level02", 1, 2, 5, 6}, {"level04", 2, 4, 8, 12}, {"level14", 3, 14, 5, 5}};

// Plays the whole win script: the run ends high on the stair, the win panel shows the reward,
// and the win button pays exactly diamonds x the last step's multiplier into "DIAMONDS".
TEST(MeterLevels, WinHighOnTheStairAndArePaidInFull) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        MeterPlay p(level.buildIndex, level.number, (std::string(level.name) + ".win.json").c_str());
        ASSERT_TRUE(p.runTraced([&] { return p.loop().hasWon; }, 30));
        EXPECT_FALSE(p.loop().hasLost);
        EXPECT_EQ(p.reachedStep(), level.lastStep);
        EXPECT_EQ(p.reward().multiplyer, level.lastStep);
        EXPECT_EQ(p.reward().diamonds, level.diamonds);
        const int reward = level.diamonds * level.lastStep;
        ASSERT_TRUE(p.runUntil([&] { return World::current().findByPath("commonLevel/WinPanel")->activeSelf(); }, 3));
        EXPECT_EQ(p.text("commonLevel/WinPanel/RewardPanel/RewardLabel"),
                  std::string("+").append(std::to_string(reward)));
        EXPECT_EQ(p.key(keys::kSceneIndex), level.buildIndex % 3 + 1);   // advanced, wrapping after the last
        // The script presses the win button; the flying diamonds and the restart follow.
        ASSERT_TRUE(p.runUntil([&] { return p.activeBuildIndex() != level.buildIndex; }, 12));
        EXPECT_EQ(p.key(keys::kDiamonds), p.diamondsBefore + reward);
    }
}

// Plays the lose script: on levels 2 and 4 bad pickups take the meter to 0 and the runner dies; on
// level 14, whose only bad pickup is mild, the moves run out past the green gate. The runner stops
// and the loss panel's button restarts without paying anything.
TEST(MeterLevels, LoseAtMeterZeroOrOutOfMoves) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        const bool outOfMoves = level.number == 14;
        MeterPlay p(level.buildIndex, level.number, (std::string(level.name) + ".lose.json").c_str());
        ASSERT_TRUE(p.runUntil([&] { return p.loop().hasLost; }, 20));
        p.frame();
        EXPECT_EQ(p.state().returnCurrentAmount() == 0, !outOfMoves);
        EXPECT_EQ(p.state().isDead, !outOfMoves);
        if (outOfMoves) {
            EXPECT_EQ(endings::MovesUiManager::instance->returnTheAvailableMoves(), 0);
        }
        EXPECT_EQ(p.traverse().traversalSpeed, 0);
        EXPECT_FALSE(p.loop().hasWon);
        ASSERT_TRUE(p.runUntil([&] { return World::current().findByPath("commonLevel/DeathPanel")->activeSelf(); }, 2));
        ASSERT_TRUE(p.runUntil(
            [&] {
                return p.activeBuildIndex() == 0 ||
                       (shell::LevelLoader::instance && p.activeBuildIndex() == level.buildIndex &&
                        !meter::PlayerState::instance->isDead);
            },
            10));
        EXPECT_EQ(p.key(keys::kSceneIndex), level.buildIndex);   // a loss replays the same level
        EXPECT_EQ(p.key(keys::kDiamonds), p.diamondsBefore);
    }
}

TEST(MeterLevels, GreensBannerJudgesTheRoadsEnd) {
    struct Case {
        const char* script;
        std::string banner;
    };
    const std::string goal = std::to_string(endings::WinLoseCondition::greensGoal);
    const Case cases[] = {{"level14.win.json", "!! SUCH A BADASS !!"},
                          {"level14.short.json", "Not enough greens:\n33/" + goal + "\n\nTry again..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MeterPlay p(3, 14, c.script);
        ASSERT_TRUE(p.runUntil(
            [&] {
                return meter::PlayerState::instance && p.state().traverseSpline && p.traverse().atTheLastSplinePoint;
            },
            30));
        auto* banner = World::current().findFirst<endings::WinLoseCondition>();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->bannerText, c.banner);
        EXPECT_EQ(p.text("LevelUi/GreensLabel"),
                  std::to_string(endings::WinLoseCondition::greensCollected) + "/" + goal);
        // The road's end ends the run as a win, as a last zone would; the moves never ran out.
        p.frames(5);
        EXPECT_TRUE(p.loop().hasWon);
        EXPECT_FALSE(p.loop().hasLost);
        EXPECT_GT(endings::MovesUiManager::instance->returnTheAvailableMoves(), 0);
        // The banner leaves with the win panel, which has the screen to itself.
        ASSERT_TRUE(p.runUntil([&] { return p.panelShown("commonLevel/WinPanel"); }, 3));
        p.frame();
        EXPECT_EQ(banner->bannerText, "");
    }
}

// Level 14's moves: the start grants three, the first three gates take them, and only the green gate
// in the right lane grants more before the two seconds run out. A run down the middle loses there.
TEST(MeterLevels, MovesRunOutForARunThatMissesTheGreenGate) {
    MeterPlay p(3, 14, "level14.straight.json");
    // The budget reads its real value from the level's first frame, before the run starts.
    ASSERT_TRUE(p.runUntil([&] { return World::current().findByPath("LevelUi/MovesLabel") != nullptr; }, 3));
    p.frame();
    EXPECT_FALSE(p.state().hasStartedPlaying);
    EXPECT_EQ(p.text("LevelUi/MovesLabel"), "MOVES 3");
    ASSERT_TRUE(p.runUntil(
        [&] {
            return endings::MovesUiManager::instance &&
                   endings::MovesUiManager::instance->returnTheAvailableMoves() == 3;
        },
        3));
    p.frame();
    EXPECT_EQ(p.text("LevelUi/MovesLabel"), "MOVES 3");   // the HUD shows the budget
    ASSERT_TRUE(p.runUntil([&] { return p.loop().hasLost; }, 20));
    EXPECT_EQ(p.text("LevelUi/MovesLabel"), "MOVES 0");
    EXPECT_FALSE(p.state().isDead);   // the meter never reached 0
    EXPECT_LE(endings::MovesUiManager::instance->returnTheAvailableMoves(), 0);
    EXPECT_TRUE(World::current().findByPath("LevelUi/OutOfMoves")->activeSelf());
    // Lost stays lost: the runner stops where the budget ran out, and the stair never wins it.
    p.frame();
    const Vec3 stoppedAt = p.state().object().position();
    p.runFor(25);
    EXPECT_EQ(p.state().object().position(), stoppedAt);
    EXPECT_FALSE(p.loop().hasWon);
    EXPECT_TRUE(p.panelShown("commonLevel/DeathPanel"));
    EXPECT_FALSE(p.panelShown("commonLevel/WinPanel"));
    EXPECT_EQ(p.key(keys::kSceneIndex), 3);
    EXPECT_EQ(p.finished(), std::vector<std::string>{"lost Level14"});
}

// A finger that starts the run and then holds the runner at one place across the road: on the left
// edge, on the right edge, or outside the road after one quick flick (170 px in one frame).
std::string heldAcross(float flickTo, int moveFrames) {
    std::string events = R"([{"frame": 40, "click": "LevelUi/StartControl"},
                             {"frame": 60, "pointer": "down", "x": 270, "y": 700})";
    for (int i = 1; i <= moveFrames; ++i)
        events += R"(, {"frame": )" + std::to_string(60 + i) + R"(, "pointer": "move", "x": )" +
                  std::to_string(270 + (flickTo - 270) * i / moveFrames) + R"(, "y": 700})";
    return events + "]";
}

// Wherever the runner crosses the stair, the level ends within moments of the road's end, once.
TEST(MeterLevels, EveryRunEndsOnceWhereverTheRunnerCrossesTheStair) {
    struct Run {
        const char* name;
        float flickTo;
        int moveFrames;
    };
    const Run runs[] = {
        {"left edge", 0, 30}, {"right edge", 540, 30}, {"flicked out right", 440, 1}, {"flicked out left", 100, 1}};
    for (const Level& level : kLevels) {
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(level.name) + ", " + run.name);
            MeterPlay p(level.buildIndex, level.number, heldAcross(run.flickTo, run.moveFrames), 0);
            ASSERT_TRUE(p.runUntil([&] { return meter::PlayerState::instance && p.state().hasStartedPlaying; }, 3));
            if (std::string(run.name).find("out") != std::string::npos) {
                p.frames(30);
                EXPECT_GT(std::abs(p.state().object().localPosition().x), 2.6f);   // beyond the 2.5 of the edge
            }
            ASSERT_TRUE(p.runUntil(
                [&] { return p.loop().hasWon || p.loop().hasLost || p.traverse().atTheLastSplinePoint; }, 40));
            p.frames(3);
            ASSERT_TRUE(p.loop().hasWon || p.loop().hasLost) << "the runner stands at the road's end";
            p.runFor(6);
            EXPECT_NE(p.panelShown("commonLevel/WinPanel"), p.panelShown("commonLevel/DeathPanel"));
            ASSERT_EQ(p.finished().size(), 1u);
        }
    }
}

}   // namespace

// Level 4's first wall stands in the middle of the road: a runner left there is held, and shows it
// with a bump and a puff of dust again and again and a text naming the free side; steered clear,
// it runs on, and the bumps and the text stop.
TEST(MeterLevels, ARunnerHeldAtAWallBumpsAgainstIt) {
    MeterPlay p(2, 4,
                R"([{"frame": 40, "click": "LevelUi/StartControl"},
                    {"frame": 400, "pointer": "down", "x": 270, "y": 700},
                    {"frame": 420, "pointer": "move", "x": 370, "y": 700},
                    {"frame": 421, "pointer": "up", "x": 370, "y": 700}])",
                0);
    ASSERT_TRUE(p.runUntil(
        [&] { return meter::PlayerState::instance && p.state().traverseSpline && p.traverse().isHeldByWall(); }, 8));
    auto* bump = World::current().findFirst<meter::WallBump>();
    ASSERT_NE(bump, nullptr);
    // Within a second the player is told which way is free: right, where the script steers.
    ASSERT_TRUE(bump->steerHint);
    ASSERT_TRUE(p.runUntil([&] { return bump->steerHint->object().activeInHierarchy(); }, 1));
    EXPECT_EQ(bump->steerHint->text, meter::WallBump::kSteerRight);
    p.runUntil([] { return Time::frameCount >= 400; }, 8);
    EXPECT_TRUE(p.traverse().isHeldByWall());
    EXPECT_TRUE(bump->steerHint->object().activeInHierarchy());
    EXPECT_GE(bump->bumps, 3);
    p.runUntil([] { return Time::frameCount >= 440; }, 2);
    EXPECT_FALSE(p.traverse().isHeldByWall());
    const int bumps = bump->bumps;
    p.runFor(1);
    EXPECT_EQ(bump->bumps, bumps);
    EXPECT_FALSE(bump->steerHint->object().activeInHierarchy());   // free again: the hint has gone
    EXPECT_FALSE(p.loop().hasLost);
}
