// The meter: its bands (look, animation, fill colour, label), the wait for the start, the death
// at 0 and the win.
#include <gtest/gtest.h>

#include "meter/meter_rig.h"
#include "platform/render/components.h"
#include "shell/core_loop_ui.h"

using namespace platform;

namespace {

// Checks how the meter's target value drives the runner's look, animation, fill colour and label,
// and how the start, death and win change its movement. Each test, and each case of the band
// table, builds a fresh rig, so no meter value carries over. Tests change the target with
// updateSliderValue, whose second argument adds when true and subtracts when false, then step
// frames and read the results from the widgets and components. The slider trails the target, so
// the two are checked separately.
struct Meter : MeterRig {
    // One frame lets the components settle into their waiting state, which the tests read straight
    // away.
    Meter() { frame(); }
    // Gives an index only when exactly one look is active; none or several give -1, so a look left
    // on beside the right one fails the check too.
    int shownLook() const {
        int shown = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (looks[i]->activeSelf()) {
                shown = i;
                ++count;
            }
        return count == 1 ? shown : -1;
    }
    // The first animator stands for all three.
    const std::string& animation() const { return animators[0]->currentStateName(); }
};

TEST(PlayerState, WaitsAtTheStartInTheLowestBandUntilTheStartControl) {
    Meter m;
    EXPECT_EQ(m.state->toValue, 10);
    EXPECT_EQ(m.shownLook(), 0);
    EXPECT_EQ(m.fill->color, m.state->red);
    EXPECT_EQ(m.label->text, "OutDated");
    EXPECT_EQ(m.animation(), "Idle");
    // The rig set 6; the runner is held at 0 until the start control.
    EXPECT_EQ(m.traverse->traversalSpeed, 0);
    m.runFor(0.5f);
    EXPECT_EQ(m.runner->position().z, 0);

    m.state->onStartingPlaying();
    // A repeated start must not overwrite the remembered speed with another value, which the speed
    // check below would show.
    m.state->onStartingPlaying();
    EXPECT_EQ(m.animation(), "Walking");
    EXPECT_EQ(m.traverse->traversalSpeed, MeterRig::kRunSpeed);   // the speed it waited with
    m.runFor(0.5f);
    // At 6 units a second half a second covers about 3 units; the bound of 2 leaves some slack.
    EXPECT_GT(m.runner->position().z, 2);
}

// The band follows the target in the first frame after it changes, long before the slider arrives.
TEST(PlayerState, ShowsTheBandOfTheTargetValue) {
    struct Case {
        float value;
        int look;
        const char* animation;
        const char* fill;
        const char* label;
    };
    // Look, animation and fill do not change at the same values: 70 and 60 share a look but differ
    // in fill, and 40 already has the lowest look while still playing Normal.
    const Case cases[] = {
        {100, 2, "Winner", "green", "Best"},     {80, 2, "Winner", "green", "Best"},
        {70, 1, "Normal", "green", "BADDD"},     {60, 1, "Normal", "yellow", "BADDD"},
        {40, 0, "Normal", "yellow", "OutDated"}, {20, 0, "Looser", "red", "OutDated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Meter m;
        // The call takes a change, not a target: from the starting 10, a case of 100 adds 90 and a
        // case of 20 adds 10.
        m.state->updateSliderValue(static_cast<int>(c.value) - 10, true, false);
        m.frame();
        EXPECT_LT(m.slider->value(), c.value);
        EXPECT_EQ(m.shownLook(), c.look);
        EXPECT_EQ(m.animation(), c.animation);
        // The table names colours by word because the real ones are fields of the state built for
        // each case.
        const Color expected = std::string(c.fill) == "green"    ? m.state->green
                               : std::string(c.fill) == "yellow" ? m.state->yellow
                                                                 : m.state->red;
        EXPECT_EQ(m.fill->color, expected);
        EXPECT_EQ(m.label->text, c.label);
    }
}

TEST(PlayerState, KeepsTheMeterWithinZeroToHundred) {
    Meter m;
    // 10 + 85 is 95, and 30 more would be 125, so the second call has to clamp.
    m.state->updateSliderValue(85, true, true);
    m.state->updateSliderValue(30, true, false);
    // Read before any frame has run, so this is the target, not the slider's trailing value.
    EXPECT_EQ(m.state->returnCurrentAmount(), 100);
    m.runFor(2);
    EXPECT_NEAR(m.slider->value(), 100, 0.01);
}

TEST(PlayerState, DiesOnceAtZeroAndThenIgnoresTheMeter) {
    Meter m;
    m.state->onStartingPlaying();
    m.state->updateSliderValue(10, true, false);   // 20
    m.frame();
    m.state->updateSliderValue(30, false, false);   // clamps to 0
    m.frame();
    EXPECT_TRUE(m.state->isDead);
    EXPECT_EQ(m.animation(), "Death");
    EXPECT_EQ(m.traverse->traversalSpeed, 0);
    EXPECT_EQ(m.side->lateralSpeed, 0);
    EXPECT_TRUE(m.loop().hasLost);

    // Death stops the bands, not the number: the target goes from 0 to 90 and the slider follows,
    // while animation, look and label stay as they were. In the table above, 80 and 100 both show
    // look 2 and "Best".
    m.state->updateSliderValue(90, true, false);
    // Long enough for the slider to arrive and for the delayed panel to appear.
    m.runFor(1);
    EXPECT_EQ(m.state->toValue, 90);
    EXPECT_NEAR(m.slider->value(), 90, 0.5);
    EXPECT_EQ(m.animation(), "Death");
    EXPECT_EQ(m.shownLook(), 0);
    EXPECT_EQ(m.label->text, "OutDated");
    // The loss panel shows once, half a second after the loss.
    EXPECT_TRUE(World::current().findByPath("commonLevel/DeathPanel")->activeSelf());
}

TEST(PlayerState, WinsOnceStoppingTheRunnerAndFreezingItsBody) {
    Meter m;
    // The player's view rides with the runner until the win leaves it where it is.
    SceneObject& view = m.world->createObject("View", m.runner);
    // The tag and the camera component mark this object as the view the win should detach.
    view.setTag("MainCamera");
    m.world->addComponent<render::Camera>(view);
    m.state->onStartingPlaying();
    m.runFor(0.2f);
    m.state->triggerWin();
    EXPECT_TRUE(m.state->hasWon);
    EXPECT_TRUE(m.loop().hasWon);
    EXPECT_EQ(m.traverse->traversalSpeed, 0);
    EXPECT_EQ(m.side->lateralSpeed, 0);
    EXPECT_EQ(m.animation(), "Victory");
    EXPECT_EQ(m.character->getComponent<Rigidbody>()->constraints, Rigidbody::freezeAll);
    // The looks leave the character as well, so they no longer hang from the runner's objects.
    for (SceneObject* look : m.looks) EXPECT_EQ(look->parent(), nullptr);
    EXPECT_EQ(view.parent(), nullptr);
    // Taken after the win, so any later drift shows, even with a meter change and a second win in
    // between.
    const Vec3 where = m.runner->position();
    m.state->updateSliderValue(80, true, false);
    m.state->triggerWin();
    m.runFor(0.5f);
    EXPECT_EQ(m.runner->position(), where);
    EXPECT_EQ(m.animation(), "Victory");   // the bands no longer run after the win
}

}   // namespace
