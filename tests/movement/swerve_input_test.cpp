// tests/movement/swerve_input_test.cpp - the finger's per-frame sideways movement, and the drag
// normalised against the screen width, frame by frame.
#include <gtest/gtest.h>

#include "movement/input_tracker.h"
#include "movement/swerve_input_system.h"
#include "support/test_engine.h"

using namespace platform;
using movement::InputTracker;
using movement::SwerveInputSystem;

namespace {

struct Finger : TestEngine {
    SwerveInputSystem* swerve = nullptr;
    InputTracker* tracker = nullptr;
    explicit Finger(int screenWidth = 540) {
        Screen::width = screenWidth;
        SceneObject& o = engine->world().createObject("input");
        swerve = &engine->world().addComponent<SwerveInputSystem>(o);
        tracker = &engine->world().addComponent<InputTracker>(o);
        InputTracker::normalisedDrag = 0;
        frame();
    }
    void down(float x) {
        input->next.pointerDown({x, 500});
        frame();
    }
    void move(float x) {
        input->next.pointerMove({x, 500});
        frame();
    }
    void hold() { frame(); }
    void up(float x) {
        input->next.pointerUp(Vec2{x, 500});
        frame();
    }
};

}   // namespace

TEST(SwerveInput, GivesThePixelsMovedSinceTheLastFrame) {
    Finger f;
    f.down(200);
    EXPECT_EQ(f.swerve->MoveFactorX(), 0);
    f.hold();
    EXPECT_EQ(f.swerve->MoveFactorX(), 0);
    f.move(212);
    EXPECT_EQ(f.swerve->MoveFactorX(), 12);
    f.hold();
    EXPECT_EQ(f.swerve->MoveFactorX(), 0);
    f.move(190);
    EXPECT_EQ(f.swerve->MoveFactorX(), -22);
    f.up(190);
    EXPECT_EQ(f.swerve->MoveFactorX(), 0);
    // A press and a release in one frame count as a press: the value stays what it was (0).
    f.input->next.pointerDown({300, 500});
    f.input->next.pointerUp(Vec2{300, 500});
    f.frame();
    EXPECT_EQ(f.swerve->MoveFactorX(), 0);
}

TEST(InputTracker, NormalisesTheDragAndDecaysWhileTheFingerRests) {
    Finger f(1080);
    EXPECT_FLOAT_EQ(f.tracker->inputAccHalfArea(), 270);
    f.down(400);
    f.move(535);   // 135 px right of the origin: half the area
    EXPECT_FLOAT_EQ(InputTracker::normalisedDrag, 0.5f);
    for (float expected : {0.35f, 0.245f}) {
        f.hold();
        EXPECT_NEAR(InputTracker::normalisedDrag, expected, 1e-5f);
    }
    f.move(700);   // 300 px: past the area, capped
    EXPECT_FLOAT_EQ(InputTracker::normalisedDrag, 1.0f);
    f.up(700);
    EXPECT_EQ(InputTracker::normalisedDrag, 0);
}
