// tests/endings/white_house_test.cpp - the White House ending when the group is not where the
// entrance expects it: an empty holder at the entrance, and a door that fires with no leader sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crowd/the_leader.h"
#include "endings/white_house.h"
#include "movement/player_movement.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "support/level_play.h"

using namespace platform;
using endings::WhiteHouse;
using endings::WhiteHouseDoor;

namespace {

// The first crowd level, reached through the real loader, with nobody touching the screen.
struct AtTheWhiteHouse : LevelPlay {
    // `sceneIndex` is the level's build index in crowd_build.json (1, 2, 3).
    explicit AtTheWhiteHouse(int sceneIndex = 1) : LevelPlay(LevelStart(sceneIndex).build(kCrowdBuild).levels(3)) {
        runUntil([] { return WhiteHouse::instance && movement::PlayerMovement::instance; }, 3);
        frames(5);
    }
    bool runsToAWin() {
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
    ASSERT_TRUE(level.runsToAWin());   // it walks through the door, the office opens, the level is won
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
        EXPECT_TRUE(level.runsToAWin());
    }
}

// A fight that runs across the entrance: the only player leader left, chasing its rival, touches the
// entrance and is sent to the door. Its rival must not catch it on the way, and once the level is won
// nothing afterwards may lose it or report it again.
TEST(WhiteHouse, AFightAcrossTheEntranceEndsInOneWin) {
    AtTheWhiteHouse level(2);   // the first level with rival groups
    Transform& holder = *movement::PlayerMovement::instance->allCharacters;
    ASSERT_EQ(holder.childCount(), 1);
    SceneObject& fighter = holder.child(0);
    fighter.detach();   // it left the group for its fight: the holder is empty at the entrance
    std::vector<crowd::TheLeader*> leaders;
    level.engine->world().findAll(leaders);
    auto rivalAt = std::find_if(leaders.begin(), leaders.end(),
                                [](const crowd::TheLeader* l) { return l->isOpponent && !l->isPodiumSpeaker; });
    ASSERT_NE(rivalAt, leaders.end());
    crowd::TheLeader& rival = **rivalAt;
    SceneObject& rivalObject = rival.object();
    rivalObject.detach();
    auto& player = *fighter.getComponent<crowd::TheLeader>();

    // The pair meets just past the entrance line, so the player leader fires it mid-chase.
    const Vec3 entrance = WhiteHouse::instance->object().position();
    fighter.setPosition(entrance - Vec3(0, 0, 1.5f));
    rivalObject.setPosition(entrance + Vec3(0, 0, 2.5f));
    player.setOpponentToAttack(rivalObject);
    rival.setPlayerToAttack(fighter);
    player.startChasing();
    rival.startChasing();

    ASSERT_TRUE(level.runUntil([] { return WhiteHouse::instance->playerReachedTheEntrance; }, 2));
    EXPECT_EQ(WhiteHouse::instance->lastLeader.get(), &fighter);
    ASSERT_TRUE(level.runsToAWin());
    level.runFor(25);   // the loss came about 20 s after the win
    EXPECT_FALSE(shell::CoreLoopUi::instance->deathPanel->activeSelf());
    EXPECT_EQ(fighter.getComponent<Animator>()->currentStateName(), "Sitting");
    int finished = 0;
    for (const AnalyticsEvent& e : level.analytics->events())
        if (e.event == "finished") {
            ++finished;
            EXPECT_TRUE(e.completed);
        }
    EXPECT_EQ(finished, 1);
}
