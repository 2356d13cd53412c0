// Sweep tests of a body's colliders, and the exact shape gap tests the contact finder relies on.
#include <gtest/gtest.h>

#include <random>

#include "platform/physics/shapes.h"
#include "support/physics_world.h"

using namespace platform;
using namespace platform::physics_detail;

namespace {

// googletest builds a new fixture for each TEST_F, so each test gets its own world and may move or
// change objects freely.
struct Sweeps : ::testing::Test {
    PhysicsTestWorld w;
    // The box is 4 wide, 4 high and 1 deep, so unturned its near face lies 0.5 before its centre:
    // a box at z = 4 is met at z = 3.5.
    SceneObject& box(const char* name, Vec3 at, bool trigger, const char* tag = "") {
        auto& o = w.object(name, at);
        o.setTag(tag);
        auto& b = w.world.addComponent<BoxCollider>(o);
        b.size = {4, 4, 1};
        b.isTrigger = trigger;
        return o;
    }
    // The capsule reaches 0.5 ahead of the body, which the expected distances subtract. The body
    // is kinematic, so gravity does not move it when a test runs a frame.
    Rigidbody& runner(Vec3 at) {
        auto& o = w.object("runner", at);
        auto& body = w.world.addComponent<Rigidbody>(o);
        body.isKinematic = true;
        auto& cap = w.world.addComponent<CapsuleCollider>(o);
        cap.radius = 0.5f;
        cap.height = 2;
        return body;
    }
};

TEST_F(Sweeps, NearestSolidHitIgnoringTriggers) {
    box("sensor", {0, 0, 1.5f}, true);
    box("wall", {0, 0, 4}, false, "walls");
    box("farWall", {0, 0, 7}, false);
    Rigidbody& body = runner({0, 0, 0});
    // No frame has run yet, so the sweep must find colliders that were only just added. The sensor
    // spans z 1 to 2, right in the path, and has to be passed through.
    auto hit = body.sweepTest(kForward, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "wall");
    EXPECT_TRUE(hit->collider->object().compareTag("walls"));
    EXPECT_NEAR(hit->distance, 4 - 0.5f - 0.5f, 0.05f);

    EXPECT_FALSE(body.sweepTest(kForward, 2.5f)) << "the wall lies beyond the distance";
    EXPECT_FALSE(body.sweepTest(-kForward, 10));
    // A zero direction cannot be normalised, so it has to count as no hit.
    EXPECT_FALSE(body.sweepTest(Vec3(0), 10));
}

TEST_F(Sweeps, ATriggerTurnedSolidIsHitAsItStands) {
    auto& wall = box("wall", {0, 0, 4}, true);
    wall.setRotation(fromEulerDegrees({0, 90, 0}));   // 4 m deep along z now: its face at z = 2
    Rigidbody& body = runner({0, 0, 0});
    w.frame();
    EXPECT_FALSE(body.sweepTest(kForward, 5)) << "a trigger is not hit";
    // No frame runs before the next sweep, which must read the flag as it is now. It must also
    // keep the turn: unturned, the distance would be 3 instead of 1.5.
    wall.getComponent<BoxCollider>()->isTrigger = false;
    auto hit = body.sweepTest(kForward, 5);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2 - 0.5f, 0.05f);
}

TEST_F(Sweeps, SeesObjectsMovedSinceTheLastStepAndEveryColliderOfTheBody) {
    auto& wall = box("wall", {0, 0, 20}, false);
    Rigidbody& body = runner({0, 0, 0});
    // A second collider of the same body, ahead of the first and to the side.
    auto& nose = w.object("nose", {3, 0, 1}, &body.object());
    w.world.addComponent<SphereCollider>(nose).radius = 0.25f;
    w.frame();
    wall.setPosition({3, 0, 4});   // moved by game code after the step
    // The runner's capsule ends at x = 0.5 and the wall starts at x = 1, so only the nose can
    // touch it. A stale wall at z = 20 would be out of reach and give no hit.
    auto hit = body.sweepTest(kForward, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall.getComponent<Collider>());
    EXPECT_NEAR(hit->distance, 4 - 0.5f - 1 - 0.25f, 0.05f) << "the nose hits first";
}

TEST_F(Sweeps, HitsCollidersOfOtherBodies) {
    auto& other = w.object("other", {0, 0, 3});
    w.world.addComponent<Rigidbody>(other).isKinematic = true;
    auto& child = w.object("child", {0, 0, 3}, &other);
    w.world.addComponent<BoxCollider>(child);
    Rigidbody& body = runner({0, 0, 0});
    auto hit = body.sweepTest(kForward, 10);
    ASSERT_TRUE(hit);
    // The hit names the object that holds the collider, not the parent that holds the body.
    EXPECT_EQ(hit->collider->object().name(), "child");
    EXPECT_NEAR(hit->distance, 2, 0.05f);
}

// Shapes at a distance just inside and just outside the contact gap.
TEST(Shapes, GapTable) {
    auto sphere = [](Vec3 c, float r) {
        WorldShape s;
        s.kind = Kind::sphere;
        s.center = c;
        s.radius = r;
        computeBounds(s);
        return s;
    };
    // The half length leaves out the round caps: half 1 with radius 0.5 reaches 1.5 from the
    // centre.
    auto capsule = [](Vec3 c, Vec3 axis, float r, float half) {
        WorldShape s;
        s.kind = Kind::capsule;
        s.center = c;
        s.axis[1] = glm::normalize(axis);
        s.radius = r;
        s.halfSegment = half;
        computeBounds(s);
        return s;
    };
    auto box = [](Vec3 c, Vec3 half, Quat q = identityQuat()) {
        WorldShape s;
        s.kind = Kind::box;
        s.center = c;
        s.half = half;
        s.axis[0] = q * kRight;
        s.axis[1] = q * kUp;
        s.axis[2] = q * kForward;
        computeBounds(s);
        return s;
    };
    Quat yaw45 = glm::angleAxis(glm::radians(45.0f), kUp);
    float s2 = std::sqrt(2.0f);
    struct Case {
        const char* name;
        WorldShape a, b;
        float gap;
    };
    // Gaps are surface to surface, worked out by hand. For the capsule across the box edge, the
    // middle (1.5, 1.5) is nearest to the edge at (1, 1), which is s2 / 2 away; less the radius
    // 0.25 that leaves about 0.457.
    Case cases[] = {
        {"sphere-sphere", sphere({0, 0, 0}, 1), sphere({2.5f, 0, 0}, 1), 0.5f},
        {"sphere-capsule side", sphere({1.5f, 0, 0}, 0.5f), capsule({0, 0, 0}, kUp, 0.5f, 1), 0.5f},
        {"sphere-capsule cap", sphere({0, 2.5f, 0}, 0.5f), capsule({0, 0, 0}, kUp, 0.5f, 1), 0.5f},
        {"capsules crossed", capsule({0, 0, 0}, kUp, 0.5f, 1), capsule({0, 0, 1.5f}, kRight, 0.5f, 1), 0.5f},
        {"sphere-box corner", sphere({2, 2, 0}, 0.5f), box({0, 0, 0}, Vec3(1)), s2 - 0.5f},
        {"sphere-turned box", sphere({s2 + 1, 0, 0}, 0.5f), box({0, 0, 0}, Vec3(1), yaw45), 0.5f},
        {"capsule across box edge", capsule({1.5f, 1.5f, 0}, Vec3(1, -1, 0), 0.25f, 2), box({0, 0, 0}, Vec3(1)),
         s2 / 2 - 0.25f},
        {"capsule along box face", capsule({0, 1.75f, 0}, kRight, 0.25f, 3), box({0, 0, 0}, Vec3(1)), 0.5f},
        {"boxes face to face", box({0, 0, 0}, Vec3(1)), box({2.5f, 0, 0}, Vec3(1)), 0.5f},
        {"box corner to turned box", box({0, 0, 0}, Vec3(1)), box({2 + s2, 0, 0}, Vec3(1), yaw45), 1.0f},
    };
    for (auto& c : cases) {
        // Asking 0.01 above and below the true gap pins the answer to that margin without
        // depending on rounding at the exact value.
        EXPECT_TRUE(withinGap(c.a, c.b, c.gap + 0.01f)) << c.name;
        EXPECT_TRUE(withinGap(c.b, c.a, c.gap + 0.01f)) << c.name << " (swapped)";
        EXPECT_FALSE(withinGap(c.a, c.b, c.gap - 0.01f)) << c.name;
    }
}

TEST(Shapes, SegmentBoxDistanceMatchesDenseSampling) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3, 3);
    Vec3 half{1, 0.5f, 2};
    auto pointDistance2 = [&](Vec3 p) {
        // The box is symmetric, so abs folds the point into one octant. Negative parts are clamped
        // to 0, which makes the distance 0 inside the box.
        Vec3 q = glm::max(glm::abs(p) - half, Vec3(0));
        return glm::dot(q, q);
    };
    for (int n = 0; n < 200; ++n) {
        Vec3 p0{u(rng), u(rng), u(rng)}, p1{u(rng), u(rng), u(rng)};
        float sampled = 1e9f;
        for (int i = 0; i <= 4000; ++i) sampled = std::min(sampled, pointDistance2(p0 + (p1 - p0) * (i / 4000.0f)));
        float exact = segmentBoxDistanceSquared(p0, p1, half);
        EXPECT_LE(exact, sampled + 1e-5f);
        // A segment is at most about 10.4 long, so 4000 steps put a sample within 0.0013 of the
        // nearest point, inside this tolerance. Roots are compared because that bound holds for
        // distances, not for their squares.
        EXPECT_NEAR(std::sqrt(exact), std::sqrt(sampled), 2e-3f);
    }
}

}   // namespace
