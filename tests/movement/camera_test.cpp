// tests/movement/camera_test.cpp - the crowd camera's marker and rig, the width-keeping field of view,
// and the follow camera with its confiner.
#include <gtest/gtest.h>

#include "movement/camera_manager.h"
#include "movement/camera_target.h"
#include "movement/match_width.h"
#include "platform/camera/follow_camera.h"
#include "platform/core/screen.h"
#include "platform/render/components.h"
#include "support/test_world.h"

using namespace platform;
using namespace platform::camera;
using namespace movement;

// These tests place cameras, rigs and targets in a small world, step frames and compare positions
// or fields of view with values worked out by hand. The crowd camera is covered in two halves: a
// marker that finds the middle of the leaders, and a rig that chases a target at a bounded speed.
// The follow camera moves its own rig, limits it by a confiner and passes the place on to the main
// camera.
TEST(MatchWidth, VerticalFieldOfViewForScreenShapes) {
    struct Case {
        int w, h;
        float expected;
    };
    // The 60 degrees are kept across the width, so the vertical angle is 2 * atan(tan(30) * h /
    // w). For 1080x1920 that is 2 * atan(0.577 * 1.778), about 91.49.
    const Case kCases[] = {{1080, 1920, 91.49f}, {1080, 2340, 102.72f}, {1920, 1080, 35.98f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NEAR(MatchWidth::verticalFieldOfView(60, float(c.w), float(c.h)), c.expected, 0.01f);
    }
    // On a camera: only with is3DCamera set.
    for (bool is3D : {true, false}) {
        TestWorld w;
        Screen::width = 1080;
        Screen::height = 1920;
        SceneObject& o = w.world.createObject("Cam");
        auto& cam = w.world.addComponent<render::Camera>(o);
        // 50 differs from the computed angle, so an untouched camera can be told from a changed
        // one.
        cam.fieldOfView = 50;
        w.world.addComponent<MatchWidth>(o).is3DCamera = is3D;
        w.frame();
        EXPECT_NEAR(cam.fieldOfView, is3D ? 91.49f : 50.0f, 0.01f);
        // The screen size is shared by the whole program, so it is set back after each pass.
        Screen::width = 540;
        Screen::height = 960;
    }
}

TEST(CameraTarget, MiddleOfTheLeaders) {
    TestWorld w;
    SceneObject& holder = w.world.createObject("AllCharacters");
    holder.setPosition({0, 1, 7});
    // The marker takes the mean, (-1 + 0 + 4) / 3 = 1; halfway between the outermost leaders would
    // be 1.5.
    for (float x : {-1.0f, 0.0f, 4.0f}) w.world.createObject("leader", &holder).setPosition({x, 1, 7});
    SceneObject& marker = w.world.createObject("Marker");
    auto& target = w.world.addComponent<CameraTarget>(marker);
    target.AllCharacters = &holder;
    w.frame();
    EXPECT_FLOAT_EQ(marker.position().x, 1);
    EXPECT_FLOAT_EQ(marker.position().y, 1);
    EXPECT_FLOAT_EQ(marker.position().z, 7);
    while (holder.childCount() > 0) holder.child(0).detach();
    w.frame();
    // With no leaders left x is 0, not the result of a division by zero.
    EXPECT_FLOAT_EQ(marker.position().x, 0);
}

TEST(CameraManager, FollowsAtBoundedSpeedKeepingTheStartOffset) {
    TestWorld w;
    w.dt = 0.05f;
    SceneObject& target = w.world.createObject("Target");
    SceneObject& rig = w.world.createObject("Rig");
    rig.setPosition({0, 8, -9});
    auto& manager = w.world.addComponent<CameraManager>(rig);
    manager.target = &target;
    manager.followSpeed = 20;
    EXPECT_EQ(CameraManager::instance.get(), &manager);
    // The first frame fixes the offset as rig minus target, so the target may move only after it.
    w.frame();
    EXPECT_EQ(manager.offset, Vec3(0, 8, -9));
    target.setPosition({0, 0, 10});
    w.runFor(0.25f);
    // 20 units a second for 0.25 s is 5 units; the next 0.25 s covers the rest of the way to 10 -
    // 9 = 1.
    EXPECT_NEAR(rig.position().z, -9 + 5, 1e-3f) << "faster than followSpeed";
    w.runFor(0.25f);
    EXPECT_NEAR(rig.position().z, 1, 1e-3f) << "not there after 0.5 s";
    target.setPosition({0.3f, 0, 10});
    // A frame of 0.05 s allows a step of 1 unit, more than the 0.3 needed.
    w.frame();
    EXPECT_NEAR(rig.position().x, 0.3f, 1e-5f) << "a near goal is not reached in one frame";
}

TEST(FollowCamera, SteersTheMainCameraInsideItsConfiner) {
    TestWorld w;
    SceneObject& group = w.world.createObject("Group");
    SceneObject& main = w.world.createObject("Main Camera");
    main.setTag("MainCamera");
    w.world.addComponent<render::Camera>(main);
    SceneObject& rig = w.world.createObject("Rig");
    auto& follow = w.world.addComponent<FollowCamera>(rig);
    follow.follow = &group;
    follow.offset = {0, 9, -9};
    // No damping, so the rig is exactly at its goal after one frame.
    follow.damping = 0;
    auto& confiner = w.world.addComponent<CameraConfiner>(rig);
    confiner.min = {-2, 0, -100};
    confiner.max = {2, 20, 100};
    w.frame();
    EXPECT_EQ(main.position(), Vec3(0, 9, -9));
    group.setPosition({5, 0, 10});
    w.frame();
    // The goal is (5, 9, 1), and the confiner holds x to its maximum of 2.
    EXPECT_EQ(rig.position(), Vec3(2, 9, 1)) << "the confiner does not hold x";
    EXPECT_EQ(main.position(), rig.position());
    // Without its confiner (removed at the end of the frame) the rig follows freely; without a
    // target it stays put.
    w.world.destroy(confiner);
    w.frame();
    w.frame();
    EXPECT_EQ(rig.position(), Vec3(5, 9, 1));
    follow.clearFollowTarget();
    group.setPosition({0, 0, 50});
    w.frame();
    EXPECT_EQ(rig.position(), Vec3(5, 9, 1));
    rig.setPosition({1, 2, 3});   // as a tween would move it
    w.frame();
    // The main camera takes the rig's place even when there is no target to follow.
    EXPECT_EQ(main.position(), Vec3(1, 2, 3));
}
