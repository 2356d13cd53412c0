// tests/levels/crowd_levels_test.cpp - the crowd levels played whole through the real loader: each
// won by its scripted drag, a loss, a fight's pairing order, and one play of the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "crowd/the_leader.h"
#include "endings/white_house.h"
#include "movement/player_movement.h"
#include "platform/scene/scene_file.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"
#include "support/files.h"
#include "support/level_play.h"

using namespace platform;
using crowd::TheLeader;
using movement::PlayerMovement;

namespace {

// Plays each crowd level to its end by feeding a scripted drag to the engine, then checks what the
// result left behind. CrowdPlay writes the progress keys before start(), so the loader opens the
// wanted level; the tests then poll the win and death panels through runTraced until one shows or
// 60 seconds pass. A win must seat the leader, move the progress on and be reported once, while a
// loss must leave no player leader and an unchanged store. The last test runs the game binary as
// its own process and judges it by exit status and trace file.
const std::filesystem::path kLevels = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels";

// A crowd level reached through the loader, driven by one of its input scripts.
struct CrowdPlay : LevelPlay {
    // `sceneIndex` is the build index of the level in crowd_build.json (1, 2, 3).
    CrowdPlay(int sceneIndex, const std::string& script)
        : LevelPlay(LevelStart(sceneIndex).script(readFile(kLevels / script)).build(kCrowdBuild).levels(3)) {}
    int playerLeaders() const {
        std::vector<TheLeader*> all;
        World::current().findAll(all);
        int n = 0;
        for (TheLeader* l : all) n += !l->isOpponent;
        return n;
    }
    // CROWD_TRACE=1 prints the group once a second: handy when tuning a script.
    bool runTraced(const std::function<bool()>& done, float seconds) {
        const bool print = std::getenv("CROWD_TRACE") != nullptr;
        int n = 0;
        return runUntil(
            [&] {
                if (print && n++ % 60 == 0 && PlayerMovement::instance) {
                    const Vec3 p = PlayerMovement::instance->object().position();
                    std::printf("t=%5.1f group=(%.2f, %.2f) leaders=%d moving=%d\n", n / 60.0, p.x, p.z,
                                playerLeaders(), int(PlayerMovement::instance->canMove));
                    if (auto* h = endings::WhiteHouse::instance.get(); h && h->lastLeader) {
                        const Vec3 l = h->lastLeader->position();
                        std::printf("   lastLeader=(%.2f, %.2f, %.2f) door=%d\n", l.x, l.y, l.z,
                                    int(endings::WhiteHouseDoor::instance->playerReachedTheEntrance));
                    }
                }
                return done();
            },
            seconds);
    }
    std::vector<std::string> finished() const {
        std::vector<std::string> out;
        for (const AnalyticsEvent& e : analytics->events())
            if (e.event == "finished") out.push_back(std::string(e.completed ? "won " : "lost ") + e.level);
        return out;
    }
};

struct WinCase {
    int sceneIndex;
    const char* script;
};

}   // namespace

class CrowdLevelWin : public ::testing::TestWithParam<WinCase> {};

TEST_P(CrowdLevelWin, TheScriptedDragWinsAndTheLeaderSitsInTheOffice) {
    const WinCase c = GetParam();
    CrowdPlay play(c.sceneIndex, c.script);
    // Stopping on a loss as well ends a failed run early and keeps the message for a real timeout.
    ASSERT_TRUE(play.runTraced([&] { return play.won() || play.lost(); }, 60)) << "neither won nor lost";
    ASSERT_TRUE(play.won());
    // The leader that went in sits on the office chair.
    auto& house = *endings::WhiteHouse::instance;
    auto& door = *endings::WhiteHouseDoor::instance;
    ASSERT_TRUE(house.lastLeader);
    EXPECT_EQ(house.lastLeader->parent(), door.chairParent.get());
    EXPECT_EQ(house.lastLeader->getComponent<TheLeader>()->myAnimator->currentStateName(), "Sitting");
    EXPECT_TRUE(door.office->activeInHierarchy());
    // The progress advanced and the report names the next level.
    EXPECT_EQ(play.key("CURRENTLEVEL"), c.sceneIndex + 1);
    // After scene 3 SCENEX wraps to 1, while CURRENTLEVEL simply goes on to 4.
    EXPECT_EQ(play.key("SCENEX"), c.sceneIndex == 3 ? 1 : c.sceneIndex + 1);
    EXPECT_EQ(play.finished(), std::vector<std::string>{"won " + shell::levelName(c.sceneIndex + 1)});
    // No loss follows: the seated leader and the group outside keep the census content.
    play.runFor(2);
    EXPECT_FALSE(play.lost());
}

// The test names follow the script files: scene 1 is level1, scene 2 is level3 and scene 3 is
// level5.
INSTANTIATE_TEST_SUITE_P(Levels, CrowdLevelWin,
                         ::testing::Values(WinCase{1, "level01.win.json"}, WinCase{2, "level03.win.json"},
                                           WinCase{3, "level05.win.json"}),
                         [](const auto& info) { return "level" + std::to_string(info.param.sceneIndex * 2 - 1); });

class CrowdLevelLoss : public ::testing::TestWithParam<WinCase> {};

TEST_P(CrowdLevelLoss, ACarelessPlayLosesEveryLeaderAndLeavesTheStoreAlone) {
    const WinCase c = GetParam();
    CrowdPlay play(c.sceneIndex, c.script);
    play.frames(2);
    // The progress: a hint seen on the way is remembered, and nothing else changes.
    auto progress = [&] {
        auto entries = play.store->entries();
        std::erase_if(entries, [](const auto& e) { return e.first.starts_with("HINT"); });
        return entries;
    };
    const auto before = progress();
    ASSERT_TRUE(play.runTraced([&] { return play.won() || play.lost(); }, 60)) << "neither won nor lost";
    EXPECT_TRUE(play.lost());
    EXPECT_FALSE(play.won());
    EXPECT_EQ(play.playerLeaders(), 0);
    EXPECT_EQ(progress(), before);
    EXPECT_EQ(play.finished(), std::vector<std::string>{"lost " + shell::levelName(c.sceneIndex)});
}

INSTANTIATE_TEST_SUITE_P(Levels, CrowdLevelLoss,
                         ::testing::Values(WinCase{1, "level01.lose.json"}, WinCase{2, "level03.lose.json"},
                                           WinCase{3, "level05.lose.json"}),
                         [](const auto& info) { return "level" + std::to_string(info.param.sceneIndex * 2 - 1); });

// The real binary, as a designer runs it: the first level won by its script on a fresh data dir.
TEST(CrowdLevelBinary, TheHeadlessGameWinsLevelOneWithItsScript) {
    // The process id keeps test processes running side by side out of each other's directory, and
    // clearing it first guarantees that no stored progress is found.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("crowd_binary_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The output is thrown away, so the win has to happen within the 1700 frames and show up in
    // the trace.
    const std::string cmd = std::string(RUNNER_BINARY) + " --headless --data-dir " + dir.string() +
                            " --frames 1700 --input " + (kLevels / "level01.win.json").string() + " --trace " +
                            (dir / "trace.jsonl").string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> analytics;
    std::ifstream trace(dir / "trace.jsonl");
    for (std::string line; std::getline(trace, line);) {
        const Json e = Json::parse(line);
        // The defaults let lines without these fields through: a started event has no need of
        // "completed" and simply gets no " won".
        if (e.value("kind", "") == "analytics")
            analytics.push_back(e["event"].get<std::string>() + " " + e["level"].get<std::string>() +
                                (e.value("completed", false) ? " won" : ""));
    }
    EXPECT_EQ(analytics, (std::vector<std::string>{"started Level1", "finished Level2 won"}));
    std::filesystem::remove_all(dir);
}
