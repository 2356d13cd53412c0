// tests/movement/crowd_movement_test.cpp - the group's road bounds, and walking only while a finger
// that did not land on the interface is held.
#include <gtest/gtest.h>

#include <cmath>

#include "movement/calculate_crowd_position.h"
#include "movement/player_movement.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"
#include "shell/level_loader.h"
#include "support/test_engine.h"
#include "support/test_world.h"

using namespace platform;
using movement::CalculateCrowdPosition;
using movement::PlayerMovement;

// The first test computes the crowd's sideways limits directly from leader positions, without
// stepping a frame. The second runs a whole level through the engine and feeds it finger presses,
// comparing the group's z before and after each one. Its fixture returns once the player's
// movement and body exist, because z() reads both without a check.
TEST(CrowdBounds, KeepTheOutermostLeadersInsideTheRoad) {
    struct Case {
        std::vector<float> leaders;
        float roadWidth, margin, xMin, xMax;
    };
    // roadWidth reaches from the centre to one edge. In the first case the edges less the margin
    // are -3.5 and 3.5, so the group may move from -3.5 - (-1) = -2.5 to 3.5 - 1.5 = 2.
    const Case kCases[] = {
        {{-1, 1.5f}, 4, 0.5f, -2.5f, 2},
        {{0}, -4, 0.5f, -3.5f, 3.5f},   // the width counts by its size
        {{}, 4, 0.5f, -INFINITY, INFINITY},   // nobody to keep on the road
        {{-4, 4}, 4, 0.5f, 0.5f, -0.5f},   // wider than the road: min above max
    };
    for (const Case& c : kCases) {
        TestWorld w;
        SceneObject& holder = w.world.createObject("holder");
        for (float x : c.leaders) w.object("leader", {x, 0, 0}, &holder);
        auto& calc = w.world.addComponent<CalculateCrowdPosition>(w.world.createObject("calc"));
        calc.allcharactersHolder = &holder;
        calc.roadWidth = c.roadWidth;
        calc.margin = c.margin;
        calc.checkForPositions();
        EXPECT_FLOAT_EQ(calc.returnMin(), c.xMin);
        EXPECT_FLOAT_EQ(calc.returnMax(), c.xMax);
    }
}

namespace {

struct CrowdLevel : TestEngine {
    CrowdLevel() {
        start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels/crowd_build.json");
        shell::LevelLoader::instance->totalLevels = 3;
        // The level loads over several frames, so wait for the instance and its body before
        // anything uses them.
        runUntil([] { return PlayerMovement::instance && PlayerMovement::instance->rb; }, 3);
        frames(5);
    }
    float z() const { return PlayerMovement::instance->rb->position().z; }
};

}   // namespace

TEST(PlayerMovement, WalksOnlyWhileAFingerOffTheInterfaceIsHeld) {
    CrowdLevel level;
    const float start = level.z();
    auto skinButton = ui::EventSystem::widgetCentre("LevelUi/SkinChoice/SkinButton2");
    // The centre is empty when the button is not found, and it is dereferenced next.
    ASSERT_TRUE(skinButton);
    level.input->next.pointerDown(*skinButton);   // a press on a skin button picks a skin only
    level.runFor(0.5f);
    EXPECT_FALSE(PlayerMovement::instance->checkIfCanMove());
    EXPECT_FLOAT_EQ(level.z(), start);
    // The finger is lifted first so that the press on the road counts as a new one.
    level.input->next.pointerUp(*skinButton);
    level.frame();

    level.input->next.pointerDown({270, 700});
    level.runFor(1.0f);
    const float walked = level.z() - start;
    // The allowance of 0.5 covers the frames around the press and the release.
    EXPECT_NEAR(walked, PlayerMovement::instance->walkSpeed * 1.0f, 0.5f);
    level.input->next.pointerUp(Vec2{270, 700});
    level.frame();
    const float stoppedAt = level.z();
    level.runFor(0.5f);
    EXPECT_FLOAT_EQ(level.z(), stoppedAt);   // no inertia

    PlayerMovement::instance->onReachingFinishLine();
    // The same press that walked the group before must not move it after the finish line.
    level.input->next.pointerDown({270, 700});
    level.runFor(0.5f);
    EXPECT_FALSE(PlayerMovement::instance->checkIfCanMove());
}

// Each pixel of the finger's movement moves the group once, dragSpeed x pixels x the fixed step,
// however long the frames are: frames without a fixed step keep theirs for the next one, and a
// frame of several steps shares its movement out among them.
TEST(PlayerMovement, ADragMovesTheGroupAsFarAtEveryFrameLength) {
    const float kDrag = 60;
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120, 1.0f / 144, 0.05f}) {
        SCOPED_TRACE(testing::Message() << "frames of " << dt << " s");
        CrowdLevel level;
        level.dt = dt;
        level.input->next.pointerDown({270, 700});
        level.runFor(0.2f);
        const float startX = PlayerMovement::instance->rb->position().x;
        const int frames = int(0.5f / dt + 0.5f);   // the finger moves 60 px right in half a second
        for (int i = 1; i <= frames; ++i) {
            level.input->next.pointerMove({270 + kDrag * i / frames, 700});
            level.frame();
        }
        level.runFor(0.3f);   // held still: the last of it is placed
        EXPECT_NEAR(PlayerMovement::instance->rb->position().x - startX,
                    PlayerMovement::instance->dragSpeed * kDrag * Time::fixedDeltaTime, 1e-3f);
    }
}
