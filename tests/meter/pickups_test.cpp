// Pickups and water tiles on the meter road, the grade label and the feedback popups.
#include <gtest/gtest.h>

#include "meter/acadmic_grades.h"
#include "meter/collectable_item.h"
#include "meter/gameplay_ui_feedback.h"
#include "meter/meter_rig.h"
#include "platform/scene/world.h"

using namespace platform;
using meter::CollectableItem;
using meter::WaterTile;

namespace {

// Puts pickups, water tiles, grade labels and feedback popups into a running rig and checks what
// they do to the meter and the scene. Road steps one frame and then starts play, so each test
// begins with the meter at 10 and the runner moving. Collision tests place a trigger ahead at z 4,
// step until it reports the hit, then compare toValue, the haptic calls and the effect object. The
// grade tests set the slider or the meter's target directly instead.
struct Road : MeterRig {
    Road() {
        frame();
        state->onStartingPlaying();
    }
    SceneObject& child(SceneObject& parent, const char* name, bool active = true) {
        SceneObject& o = world->createObject(name, &parent);
        o.setActive(active);
        return o;
    }
    // Counts over the whole life of the engine, so an expected 1 also means that nothing earlier
    // gave a light tap.
    int lightHaptics() const {
        int n = 0;
        for (auto& e : haptics->calls()) n += e.kind == HapticKind::Light;
        return n;
    }
};

TEST(CollectableItem, ChangesTheMeterOnceShrinksIntoTheRunnerAndPlaysItsEffect) {
    Road r;
    auto& item = r.triggerWith<CollectableItem>({0, 1, 4});
    item.amount = 30;
    item.visualsToHide = &r.child(item.object(), "Model");
    item.collectFx = &r.child(item.object(), "Fx", false);
    // The Ref turns false once the object is destroyed, which lets the last checks see the effect
    // go after 0.6 + 1.5 = 2.1 seconds.
    Ref<SceneObject> fx = item.collectFx;
    r.runUntil([&] { return item.hasCollected; }, 3);
    EXPECT_EQ(r.state->toValue, 40);
    EXPECT_EQ(r.lightHaptics(), 1);
    // The effect has left the pickup, so shrinking the pickup's visuals cannot shrink it too.
    EXPECT_EQ(fx->parent(), nullptr);
    EXPECT_TRUE(fx->activeSelf());
    r.runFor(0.6f);
    EXPECT_NEAR(item.visualsToHide->localScale().x, 0, 1e-4);
    EXPECT_TRUE(item.object().activeSelf());   // the pickup itself stays
    r.runFor(1.5f);
    EXPECT_FALSE(fx);
    EXPECT_EQ(r.state->toValue, 40);
}

TEST(CollectableItem, ANegativePickupOfThirtyAtTwentyFiveKills) {
    Road r;
    // Raises the meter from 10 to 25. The item's amount is left at its default, so the result
    // depends on that default being at least 25; the meter then stops at 0 and does not go
    // negative.
    r.state->updateSliderValue(15, true, false);
    auto& item = r.triggerWith<CollectableItem>({0, 1, 4});
    item.positive = false;
    r.runUntil([&] { return item.hasCollected; }, 3);
    r.frame();
    EXPECT_EQ(r.state->toValue, 0);
    EXPECT_TRUE(r.state->isDead);
    EXPECT_TRUE(r.loop().hasLost);
}

TEST(CollectableItem, IgnoresCollidersThatAreNotTheRunner) {
    Road r;
    // At x 10 the item is far outside the 6 wide road, so only the prop can touch it. The prop has
    // neither the Player tag nor a Rigidbody.
    auto& item = r.triggerWith<CollectableItem>({10, 1, 0});
    SceneObject& prop = r.world->createObject("Prop");
    prop.setPosition({10, 1, 0});
    r.world->addComponent<SphereCollider>(prop);
    r.runFor(0.2f);
    EXPECT_FALSE(item.hasCollected);
    EXPECT_EQ(r.state->toValue, 10);
}

TEST(WaterTile, DrainsTheMeterAndPlaysItsEffectWhereTheRunnerIs) {
    Road r;
    auto& tile = r.triggerWith<WaterTile>({0, 0, 4}, {4, 1, 2});
    tile.collectFx = &r.child(tile.object(), "Splash", false);
    Ref<SceneObject> fx = tile.collectFx;
    r.state->updateSliderValue(40, true, false);
    r.runUntil([&] { return tile.hasCollected; }, 3);
    // 10 + 40 = 50 before the tile, so the tile took 10.
    EXPECT_EQ(r.state->toValue, 40);
    // The effect is moved from the tile to the runner; the tolerance leaves room for the runner's
    // own movement.
    EXPECT_NEAR(glm::distance(fx->position(), r.character->position()), 0, 0.2f);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(r.lightHaptics(), 1);
    r.runFor(2.1f);
    EXPECT_FALSE(fx);
}

TEST(AcadmicGrades, GradesTheGlidingDisplayAtTheBounds) {
    Road r;
    SceneObject& o = r.world->createObject("Grades");
    auto& grades = r.world->addComponent<meter::AcadmicGrades>(o);
    grades.slider = r.slider;
    grades.gradeText = &r.world->addComponent<ui::Text>(r.world->createObject("Grade"));
    grades.filler = r.fill;
    struct Case {
        float value;
        const char* grade;
        const char* sprite;
    };
    // 90 belongs to the upper band, as 89.9 still reads "A". The sprite changes somewhere between
    // 60 and 70.
    const Case cases[] = {{0, "F", "orange"},  {20, "E+", "orange"},  {60, "C+", "orange"},
                          {70, "B+", "green"}, {89.9f, "A", "green"}, {90, "A+", "green"}};
    grades.isStudent = false;
    r.slider->setValue(50);
    grades.update();
    EXPECT_EQ(grades.gradeText->text, "");
    grades.isStudent = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        r.slider->setValue(c.value);
        // Called by hand with no frame in between, because a frame would let PlayerState pull the
        // slider back towards its own value.
        grades.updateTheGradeText();
        EXPECT_EQ(grades.gradeText->text, c.grade);
        EXPECT_EQ(r.fill->sprite, c.sprite);
    }
    // Relies on the last case having left the slider at 90; another order of cases would break
    // this check.
    EXPECT_EQ(grades.gradeText->color, grades.bestColor);
}

// The display settles on the meter's value itself, so the grade is the band of the value reached:
// a glide from above ends in the band below the bound, not a hair over it. A death reads "F" at once.
TEST(AcadmicGrades, TheSettledDisplayShowsTheBandOfTheMeterValue) {
    struct Case {
        std::vector<float> values;   // each one set as the meter's target, then left to settle
        const char* grade;
    };
    // 60 is reached once from above and once from below, and must give the same grade both ways.
    const Case cases[] = {{{90}, "A+"}, {{70, 60}, "C+"}, {{25, 20}, "E+"}, {{80}, "A"}, {{40, 60}, "C+"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        Road r;
        r.traverse->traversalSpeed = 0;   // the runner stays on the road for as long as the case takes
        auto& grades = r.world->addComponent<meter::AcadmicGrades>(r.world->createObject("Grades"));
        grades.isStudent = true;
        grades.slider = r.slider;
        grades.gradeText = &r.world->addComponent<ui::Text>(r.world->createObject("Grade"));
        grades.filler = r.fill;
        for (float v : c.values) {
            // Written directly, so only the glide of the display is exercised and no pickup logic.
            r.state->toValue = v;
            r.runFor(2);
        }
        EXPECT_EQ(r.slider->value(), c.values.back());
        EXPECT_EQ(grades.gradeText->text, c.grade);
        // Only the {25, 20} case goes on to die: 30 off 20 empties the meter, and two frames later
        // the label must already read "F".
        if (c.values.back() == 20) {
            r.state->updateSliderValue(30, false, false);   // the runner dies
            r.frames(2);
            EXPECT_TRUE(r.state->isDead);
            EXPECT_EQ(grades.gradeText->text, "F");
        }
    }
}

TEST(GameplayUiFeedback, ShowsACopyThatShrinksAfterOnePointFourAndIsGoneAtTwo) {
    Road r;
    SceneObject& o = r.world->createObject("Feedback");
    auto& feedback = r.world->addComponent<meter::GameplayUiFeedback>(o);
    SceneObject& right = r.child(o, "Right", false);
    feedback.correctText = &right;
    feedback.wrongText = &r.child(o, "Wrong", false);
    feedback.showWrongOrRightText(true);
    // The two inactive templates come first, so the copy is child 2. An ASSERT is needed because
    // that child is read next.
    ASSERT_EQ(o.childCount(), 3);
    Ref<SceneObject> popup = &o.child(2);
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_FALSE(right.activeSelf());
    // Checks at 1.35, 1.85 and 2.05 seconds fall just before the shrink, after it has finished and
    // after the popup is destroyed.
    r.runFor(1.35f);
    EXPECT_EQ(popup->localScale().x, 1);
    r.runFor(0.5f);
    ASSERT_TRUE(popup);
    EXPECT_NEAR(popup->localScale().x, 0, 1e-4);
    r.runFor(0.2f);
    EXPECT_FALSE(popup);
}

}   // namespace
