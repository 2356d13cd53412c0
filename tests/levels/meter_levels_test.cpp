// Whole plays of the meter levels through the real loader scene, driven by the same input
// scripts that `runner --headless --input` plays: a win high on the stair with its payout, a loss
// at meter 0, and a road finished short of the greens goal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "endings/moves_ui_manager.h"
#include "endings/the_ending_stair.h"
#include "endings/win_lose_condition.h"
#include "meter/player_state.h"
#include "movement/traverse_spline.h"
#include "platform/scene/world.h"
#include "platform/services/input.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"
#include "support/test_engine.h"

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
                        << "\", \"" << (scenes / "level06.json").string() << "\"] }";
    return file;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player part-way through the game, whose next level is the build index given.
struct MeterPlay : TestEngine {
    int diamondsBefore = 0;
    MeterPlay(int buildIndex, int levelNumber, const char* script) {
        store->setInt(keys::kStart, 1);
        store->setInt(keys::kCurrentLevel, levelNumber);
        store->setInt(keys::kNextLevel, levelNumber + 1);
        store->setInt(keys::kSceneIndex, buildIndex);
        store->setInt(keys::kDiamonds, 100);
        diamondsBefore = 100;
        auto made = makeScriptedInput(readFile(kSource / "tests/levels" / script),
                                      [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
        if (!made) throw std::runtime_error(made.error());
        engine->setInput(std::move(made.value()));
        input = nullptr;
        start(meterBuild());
        shell::LevelLoader::instance->totalLevels = 3;
        EXPECT_TRUE(runUntil([&] { return activeBuildIndex() == buildIndex; }, 3));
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
const Level kLevels[] = {{"level02", 1, 2, 5, 6}, {"level04", 2, 4, 8, 12}, {"level06", 3, 6, 5, 5}};

// Plays the whole win script: the run ends high on the stair, the win panel shows the reward,
// and the win button pays exactly diamonds x the last step's multiplier into "DIAMONDS".
TEST(MeterLevels, WinHighOnTheStairAndArePaidInFull) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        MeterPlay p(level.buildIndex, level.number, (std::string(level.name) + ".win.json").c_str());
        ASSERT_TRUE(p.runUntil([&] { return p.loop().hasWon; }, 30));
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

// Plays the lose script: a bad pickup early takes the meter to 0, the runner dies and the loss
// panel's button restarts without paying anything.
TEST(MeterLevels, LoseAtMeterZero) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        MeterPlay p(level.buildIndex, level.number, (std::string(level.name) + ".lose.json").c_str());
        ASSERT_TRUE(p.runUntil([&] { return p.loop().hasLost; }, 20));
        EXPECT_EQ(p.state().returnCurrentAmount(), 0);
        EXPECT_TRUE(p.state().isDead);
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
        const char* banner;
    };
    const Case cases[] = {{"level06.win.json", "!! SUCH A BADASS !!"},
                          {"level06.short.json", "Not enough greens:\n33/35\n\nTry again..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MeterPlay p(3, 6, c.script);
        ASSERT_TRUE(p.runUntil(
            [&] {
                return meter::PlayerState::instance && p.state().traverseSpline && p.traverse().atTheLastSplinePoint;
            },
            30));
        auto* banner = World::current().findFirst<endings::WinLoseCondition>();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->bannerText, c.banner);
        EXPECT_EQ(p.text("LevelUi/GreensLabel"), std::to_string(endings::WinLoseCondition::_Counter) + "/35");
        // The last zone ends the run as a win at the road's end; the moves never ran out.
        p.frames(5);
        EXPECT_TRUE(p.loop().hasWon);
        EXPECT_FALSE(p.loop().hasLost);
        EXPECT_GT(endings::MovesUiManager::instance->returnTheAvailableMoves(), 0);
    }
}

// Level 6's moves: the start grants three, the first three gates take them, and only the green gate
// in the right lane grants more before the two seconds run out. A run down the middle loses there.
TEST(MeterLevels, MovesRunOutForARunThatMissesTheGreenGate) {
    MeterPlay p(3, 6, "level06.straight.json");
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
}

}   // namespace
