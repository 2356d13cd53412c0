// The runner's walk along the stored road: placement, finishing once, holding, walls, and roads
// too short or too degenerate to walk.
#include <gtest/gtest.h>

#include "meter/meter_rig.h"

using namespace platform;
using movement::TraverseSpline;

namespace {

std::vector<road::SplinePoint> points(std::initializer_list<Vec3> positions) {
    std::vector<road::SplinePoint> out;
    for (Vec3 p : positions) out.emplace_back(p, kForward);
    return out;
}

struct Walk : MeterRig {
    int finishes = 0;
    explicit Walk(std::vector<road::SplinePoint> road) : MeterRig(std::move(road), /*withPlayerState=*/false) {
        TraverseSpline::OnFinish.subscribe(nullptr, [this] { ++finishes; });
    }
};

TEST(TraverseSpline, WalksATwoPointRoadAndFinishesOnceInTheFrameItArrives) {
    Walk w(points({{0, 0, 0}, {0, 0, 1}}));
    w.runner->setPosition({5, 0, 5});
    w.frame();   // before its first frame it is placed at the road's start
    int frames = 1;
    while (!w.traverse->atTheLastSplinePoint && frames < 100) {
        EXPECT_EQ(w.finishes, 0);
        w.frame();
        ++frames;
    }
    // 6 units/s at 60 frames/s is 0.1 a frame: ten frames (eleven with rounding) cover the unit.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 12);
    EXPECT_EQ(w.finishes, 1);
    EXPECT_NEAR(w.runner->position().z, 1, 1e-5);
    w.runFor(1);
    EXPECT_EQ(w.finishes, 1);
    EXPECT_NEAR(w.runner->position().z, 1, 1e-5);
}

TEST(TraverseSpline, FollowsTheRoadsTurnAndDropsTheRestOfAStepAtEachPoint) {
    road::SplinePoint a({0, 0, 0}, kForward), b({0, 0, 3}, kForward), c({3, 0, 3}, kRight);
    Walk w({a, b, c});
    w.frame();
    w.runUntil([&] { return w.traverse->currentSplinePoint == 1; }, 5);
    // On reaching a point the runner stands on it, facing that point's way.
    EXPECT_NEAR(glm::distance(w.runner->position(), b.position), 0, 1e-5);
    EXPECT_NEAR(rotationAngle(w.runner->rotation(), b.rotation), 0, 0.5);
    w.runUntil([&] { return w.traverse->atTheLastSplinePoint; }, 5);
    EXPECT_NEAR(glm::distance(w.runner->position(), c.position), 0, 1e-5);
    EXPECT_NEAR(rotationAngle(w.runner->rotation(), c.rotation), 0, 0.5);
}

TEST(TraverseSpline, HoldsStillAtSpeedZeroWithoutFinishing) {
    Walk w(points({{0, 0, 0}, {0, 0, 1}}));
    w.traverse->traversalSpeed = 0;
    w.runFor(1);
    EXPECT_EQ(w.runner->position(), Vec3(0, 0, 0));
    EXPECT_FALSE(w.traverse->atTheLastSplinePoint);
    w.traverse->traversalSpeed = 6;
    w.runFor(0.5f);
    EXPECT_TRUE(w.traverse->atTheLastSplinePoint);
}

// A segment of no length is crossed in one frame, even a frame of no duration (0 / 0 before).
TEST(TraverseSpline, CrossesAZeroLengthSegmentAtOnceEvenInAFrameOfNoTime) {
    Walk w(points({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 4}}));
    w.dt = 0;
    w.frame();
    EXPECT_EQ(w.traverse->currentSplinePoint, 1);
    EXPECT_EQ(w.traverse->lerpPecent, 0);
    w.frame();
    EXPECT_EQ(w.traverse->currentSplinePoint, 2);
    w.dt = 1.0f / 60;
    w.runUntil([&] { return w.traverse->atTheLastSplinePoint; }, 2);
    EXPECT_EQ(w.finishes, 1);
    EXPECT_TRUE(std::isfinite(w.runner->position().z));
    EXPECT_NEAR(w.runner->position().z, 4, 1e-5);
}

// Too short to walk: an empty list leaves the runner where the scene put it; a single point
// places it there (reading a next point would run off the list). Neither ever finishes.
TEST(TraverseSpline, NeverFinishesARoadWithFewerThanTwoPoints) {
    struct Case {
        const char* name;
        std::vector<road::SplinePoint> road;
        Vec3 expected;
    };
    const Case cases[] = {{"empty", {}, {5, 0, 5}}, {"one point", points({{1, 0, 2}}), {1, 0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w(c.road);
        w.runner->setPosition({5, 0, 5});
        w.runFor(1);
        EXPECT_EQ(w.runner->position(), c.expected);
        EXPECT_FALSE(w.traverse->atTheLastSplinePoint);
        EXPECT_EQ(w.finishes, 0);
    }
}

// At 6 units/s and 60 frames/s a step is 0.1, so with sweepDist 1 a wall stops the runner once
// the gap ahead is under 1.1; a wall without the "walls" tag never does.
TEST(TraverseSpline, StopsShortOfAWallAheadUntilItIsGone) {
    struct Case {
        const char* name;
        float gap;
        const char* tag;
        bool moves;
    };
    const Case cases[] = {{"wall 1.2 ahead", 1.2f, "walls", true},
                          {"wall 1.05 ahead", 1.05f, "walls", false},
                          {"other tag 0.5 ahead", 0.5f, "Untagged", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w(points({{0, 0, 0}, {0, 0, 20}}));
        w.frame();
        const float z0 = w.runner->position().z;
        // The capsule's radius is 0.4 and the wall is 0.5 deep.
        SceneObject& wall = w.wall({0, 1, z0 + 0.4f + c.gap + 0.25f});
        wall.setTag(c.tag);
        w.frame();
        EXPECT_EQ(w.runner->position().z > z0, c.moves);
        if (!c.moves) {
            w.runFor(0.5f);
            EXPECT_EQ(w.runner->position().z, z0);
            w.world->destroy(wall);
            w.frame();
            w.frame();
            EXPECT_GT(w.runner->position().z, z0);
        }
    }
}

}   // namespace
