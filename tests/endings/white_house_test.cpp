// tests/endings/white_house_test.cpp - the White House ending when the group is not where the
// entrance expects it: an empty holder at the entrance, and a door that fires with no leader sent.
#include <gtest/gtest.h>

#include "crowd/the_leader.h"
#include "endings/white_house.h"
#include "movement/player_movement.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "support/test_engine.h"

using namespace platform;
using endings::WhiteHouse;
using endings::WhiteHouseDoor;

namespace {

// The first crowd level, reached through the real loader, with nobody touching the screen.
struct AtTheWhiteHouse : TestEngine {
    AtTheWhiteHouse() {
        start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels/crowd_build.json");
        shell::LevelLoader::instance->totalLevels = 3;
        runUntil([] { return WhiteHouse::instance && movement::PlayerMovement::instance; }, 3);
        frames(5);
    }
    bool won() {
        return runUntil([] { return shell::CoreLoopUi::instance->hasWon; }, 10);
    }
};

}   // namespace

TEST(WhiteHouse, AnEmptyHolderSendsTheLeaderThatTouchedTheEntrance) {
    AtTheWhiteHouse level;
    Transform& holder = *movement::PlayerMovement::instance->allCharacters;
    ASSERT_GT(holder.childCount(), 0);
    SceneObject& leader = holder.child(0);
    while (holder.childCount() > 0) holder.child(0).detach();   // every leader away, as in a fight
    WhiteHouse::instance->onTriggerEnter(*leader.getComponent<Collider>());
    EXPECT_EQ(WhiteHouse::instance->lastLeader.get(), &leader);
    ASSERT_TRUE(level.won());   // it walks through the door, the office opens, the level is won
    level.runFor(0.5f);
    EXPECT_EQ(leader.getComponent<Animator>()->currentStateName(), "Sitting");
}

TEST(WhiteHouse, TheOfficeAndTheWinComeEvenWithoutALeaderToSeat) {
    for (bool leaderDiedOnTheWay : {false, true}) {
        SCOPED_TRACE(leaderDiedOnTheWay ? "the leader sent in is gone" : "no leader was sent");
        AtTheWhiteHouse level;
        if (leaderDiedOnTheWay) {
            SceneObject& leader = movement::PlayerMovement::instance->allCharacters->child(0);
            WhiteHouse::instance->lastLeader = &leader;
            level.engine->world().destroy(leader);
            level.frame();
        }
        WhiteHouseDoor::instance->onCameraEnteringDoor();
        EXPECT_TRUE(WhiteHouseDoor::instance->office->activeSelf());
        EXPECT_TRUE(level.won());
    }
}
