// The runner's sideways moves: following the finger, the road's edges, and the creep at walls.
#include <gtest/gtest.h>

#include "meter/meter_rig.h"

using namespace platform;

namespace {

// The runner stands still at the road's start (speed 0) so only the sideways moves count.
struct Sideways : MeterRig {
    Sideways() : MeterRig(straightRoad(20, 2), /*withPlayerState=*/false) {
        traverse->traversalSpeed = 0;
        frame();
    }
    float x() const { return mover->localPosition().x; }
    void placeAt(float localX) { mover->setLocalPosition({localX, 0, 0}); }
    // One frame in which the finger moves `pixels` sideways (the press comes a frame before).
    void swipe(float pixels) {
        input->next.pointerDown({270, 800});
        frame();
        input->next.pointerMove({270 + pixels, 800});
        frame();
        input->next.pointerUp(Vec2(270 + pixels, 800));
        frame();
    }
};

TEST(SideMover, FollowsTheFingersTravelTimesTheGain) {
    Sideways s;
    s.drag(270, 320, 5);   // 50 pixels in five frames at 0.02 units a pixel
    EXPECT_NEAR(s.x(), 1.0f, 1e-4);
    s.drag(320, 220, 10);
    EXPECT_NEAR(s.x(), -1.0f, 1e-4);
}

// Width 6 and margin 0.5 put the limit 2.5 either side. A step of 20 pixels is 0.4 units.
TEST(SideMover, StopsAtTheEdgeOnlyOnTheSideTheFingerMovesToward) {
    struct Case {
        const char* name;
        float from;
        float pixels;
        float expected;
    };
    const Case cases[] = {
        {"small step inside the edge", -2.3f, -5, -2.4f},
        {"step past the edge: placed on it", -2.3f, -20, -2.5f},
        {"right edge, mirrored", 2.3f, 20, 2.5f},
        {"a large step from right of the centre is not limited", 1.0f, -200, -3.0f},
        {"moving away from an edge is free", -2.5f, 20, -2.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sideways s;
        s.placeAt(c.from);
        s.swipe(c.pixels);
        EXPECT_NEAR(s.x(), c.expected, 1e-4);
    }
}

TEST(SideMover, OutsideTheEdgeTheNextStepTowardItPlacesItBackAndAStillFingerChangesNothing) {
    Sideways s;
    s.placeAt(-3);
    s.input->next.pointerDown({270, 800});
    s.runFor(0.5f);   // held still: no move, even outside the edge
    EXPECT_NEAR(s.x(), -3, 1e-5);
    s.input->next.pointerMove({265, 800});
    s.frame();
    EXPECT_NEAR(s.x(), -2.5f, 1e-4);
    s.input->next.pointerMove({285, 800});
    s.frame();
    EXPECT_NEAR(s.x(), -2.1f, 1e-4);
}

// A wall 0.3 to the left with sweepDist 0.5: a leftward drag creeps 0.3 x dt toward it instead
// of following the finger; a rightward drag, or a wall with another tag, is not affected.
TEST(SideMover, CreepsTowardAWallAtTheSideInsteadOfFollowingTheFinger) {
    struct Case {
        const char* name;
        const char* tag;
        float pixels;
        float expected;
    };
    const float dt = 1.0f / 60;
    const Case cases[] = {{"toward the wall", "walls", -20, -0.3f * dt},
                          {"away from the wall", "walls", 20, 0.4f},
                          {"toward a prop that is no wall", "Untagged", -20, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sideways s;
        // The capsule's radius is 0.4; the wall is 0.5 thick.
        s.wall({-(0.4f + 0.3f + 0.25f), 1, 0}, {0.5f, 2, 2}).setTag(c.tag);
        s.swipe(c.pixels);
        EXPECT_NEAR(s.x(), c.expected, 2e-3);
    }
}

TEST(SideMover, TakesTheRoadsWidthBeforeItsFirstFrame) {
    Sideways s;
    EXPECT_EQ(s.side->roadWidth, 6);
    EXPECT_NEAR(s.side->centerToEdgeL(), 2.5f, 1e-5);
    EXPECT_NEAR(glm::distance(s.side->edgeR(), Vec3(2.5f, 0, 0)), 0, 1e-5);
}

}   // namespace
