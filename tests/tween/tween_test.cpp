// Tweens: arrival and completion, removal of the target, pause, shake, and scene tweens by id.
#include <gtest/gtest.h>

#include "platform/scene/scene_file.h"
#include "support/physics_world.h"

using namespace platform;

namespace {

// Starts tweens on objects of a bare world, steps time in small frames and checks where the
// transforms stand and whether the completion actions ran. The fixture declares the world first
// because its object is created through it. The fixture tests step whole frames; the
// overlapping-turn tests advance the tween list directly and compare it with the same turns worked
// out by hand, which also pins down the order of begins and landings within one advance.
struct Tweening : ::testing::Test {
    PhysicsTestWorld w;
    SceneObject& obj = w.object("thing", {0, 0, 0});
};

TEST_F(Tweening, MoveEasesOutArrivesAndCompletesOnce) {
    int completed = 0;
    tween::move(obj, {10, 0, 0}, 1).onComplete([&] { ++completed; });
    w.runFor(0.5f);
    // Halfway through, easeOutQuad(0.5) is 0.75, so x is near 7.5 where a linear move would stand
    // at 5.
    EXPECT_NEAR(obj.position().x, 10 * easeOutQuad(0.5f), 1e-3f);
    EXPECT_GT(obj.position().x, 5) << "ease-out is past the middle at half time";
    EXPECT_EQ(completed, 0);
    w.runFor(0.5f);
    EXPECT_FLOAT_EQ(obj.position().x, 10);
    EXPECT_EQ(completed, 1);
    w.runFor(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST_F(Tweening, ScaleAndLookAtReachTheirTargets) {
    auto& child = w.object("child", {0, 0, 0}, &obj);
    obj.setPosition({1, 0, 1});
    tween::scale(child, 0, 0.4f);
    tween::lookAt(obj, {1, 0, -5}, 0.2f);   // straight behind: a half turn about world up
    w.runFor(0.4f);
    EXPECT_EQ(child.localScale(), Vec3(0));
    EXPECT_NEAR(glm::dot(obj.forward(), Vec3(0, 0, -1)), 1, 1e-4f);
    // A half turn can reach the same facing about more than one axis. Going about x would also end
    // on -z, but with up at -1.
    EXPECT_NEAR(obj.up().y, 1, 1e-4f);
}

TEST_F(Tweening, RemovedTargetIsDroppedWithoutItsAction) {
    bool completed = false;
    tween::move(obj, {10, 0, 0}, 0.2f).onComplete([&] { completed = true; });
    w.frame();
    w.world.destroy(obj);
    w.runFor(0.5f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(w.tweens.activeCount(), 0u);
}

TEST_F(Tweening, PauseStopsEveryTweenOfTheTargetWhereItStands) {
    bool completed = false;
    auto& other = w.object("other", {0, 0, 0});
    tween::move(obj, {10, 0, 0}, 1).onComplete([&] { completed = true; });
    tween::lookAt(obj, {-5, 0, 0}, 1);
    tween::move(other, {10, 0, 0}, 1);
    w.runFor(0.2f);
    EXPECT_EQ(tween::pauseAll(obj), 2);
    Vec3 at = obj.position();
    Quat facing = obj.rotation();
    // Longer than the 0.8 s the move has left, so a pause that froze the transform but let time
    // run on would set the flag.
    w.runFor(2);
    EXPECT_EQ(obj.position(), at);
    EXPECT_EQ(obj.rotation(), facing);
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(other.position().x, 10) << "other targets run on";
    EXPECT_EQ(tween::playAll(obj), 2);
    w.runFor(1);
    EXPECT_TRUE(completed);
}

TEST_F(Tweening, ActionsMayStartTweensThatRunFromTheNextAdvance) {
    tween::move(obj, {1, 0, 0}, 0.1f).onComplete([&] { tween::move(obj, {1, 5, 0}, 0.1f); });
    w.runFor(0.1f);
    // The action starts the second move inside the fifth advance. That y is still 0 shows the new
    // tween got no time from that advance; five more frames then give it its full 0.1 s.
    EXPECT_EQ(obj.position(), Vec3(1, 0, 0));
    w.runFor(0.1f);
    EXPECT_FLOAT_EQ(obj.position().y, 5);
}

TEST_F(Tweening, ShakeStaysWithinStrengthAndEndsOnTheStartScale) {
    obj.setLocalScale(Vec3(2));
    w.dt = 0.01f;
    tween::shakeScale(obj, 0.1f, 0.3f, 10, 90, true);
    float largest = 0;
    // At 0.01 s a frame the 0.1 s shake spans ten frames: nine are measured while it runs, and the
    // frames after the loop take it past its end.
    for (int i = 0; i < 9; ++i) {
        w.frame();
        Vec3 offset = obj.localScale() - Vec3(2);
        largest = std::max(largest, glm::length(offset));
        EXPECT_LE(glm::length(offset), 0.3f + 1e-4f);
    }
    EXPECT_GT(largest, 0.05f) << "it does shake";
    w.runFor(0.05f);
    EXPECT_EQ(obj.localScale(), Vec3(2));
}

TEST(SceneTweens, PlayByIdAndRestartFromTheBeginning) {
    PhysicsTestWorld w;
    auto& hinge = w.object("hinge", {0, 0, 0});
    auto& open = w.world.addComponent<SceneTween>(hinge);
    open.tweenId = "Open";
    open.kind = SceneTween::Kind::rotate;
    open.to = {0, 90, 0};
    open.duration = 0.5f;
    open.autoplay = false;
    auto& look = w.object("look", {0, 0, 0});
    auto& pop = w.world.addComponent<SceneTween>(look);
    pop.tweenId = "Scale";
    pop.kind = SceneTween::Kind::scale;
    pop.to = Vec3(2);
    pop.duration = 0.2f;

    w.runFor(0.5f);
    EXPECT_EQ(hinge.localRotation(), identityQuat()) << "not autoplayed: waits for its id";
    EXPECT_EQ(look.localScale(), Vec3(2)) << "autoplayed";
    EXPECT_TRUE(tween::playById(hinge, "Open"));
    EXPECT_FALSE(tween::playById(hinge, "Close"));
    w.runFor(0.5f);
    EXPECT_NEAR(rotationAngle(hinge.localRotation(), fromEulerDegrees({0, 90, 0})), 0, 0.01f);

    EXPECT_TRUE(tween::restartById(look, "Scale"));
    // Read before another frame runs: the restart itself puts the starting scale back.
    EXPECT_EQ(look.localScale(), Vec3(1)) << "back to where it began";
    w.frame();
    EXPECT_GT(look.localScale().x, 1);
    EXPECT_LT(look.localScale().x, 2);
    w.runFor(0.2f);
    EXPECT_EQ(look.localScale(), Vec3(2));
}

TEST(SceneTweens, RegisteredForSceneFilesWithTheirFields) {
    const ComponentType* type = Registry::find("SceneTween");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (auto& [name, kind] : type->schema) names.push_back(name);
    // Compared as a list, so the order of the fields counts as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"id", "kind", "to", "duration", "delay", "autoplay", "relative"}));
    for (const char* t : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider"})
        EXPECT_NE(Registry::find(t), nullptr) << t;
}

}   // namespace

// A chasing leader starts a new 0.2 s turn every frame; the overlapping turns must land exactly
// as if each were applied in start order, however many of them later turns overwrite.
TEST(OverlappingTurns, LandExactlyAsEveryTurnAppliedInOrder) {
    PhysicsTestWorld w;
    SceneObject& a = w.object("a", {0, 0, 0});
    SceneObject& b = w.object("b", {2, 0, 0});
    struct Turn {
        Quat from, to;
        float elapsed = 0;
        bool started = false;
        Vec3 point;
    };
    std::vector<Turn> model[2];   // start order per object: the objects are unrelated
    Quat modelled[2] = {identityQuat(), identityQuat()};
    SceneObject* objects[2] = {&a, &b};
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 2; ++k) {
            const float angle = 0.4f * float(frame) + float(k);
            const Vec3 point = objects[k]->position() + Vec3(std::sin(angle), 0, std::cos(angle));
            tween::lookAt(*objects[k], point, 0.2f);
            model[k].push_back({identityQuat(), identityQuat(), 0, false, point});
        }
        // The model below takes the same 0.02 s step after the real advance. A turn lasts ten
        // steps, so from the tenth frame on each object has ten turns live at once.
        w.tweens.advance(0.02f);
        for (int k = 0; k < 2; ++k) {
            for (Turn& t : model[k]) {
                if (t.elapsed < 0) continue;   // finished
                t.elapsed += 0.02f;
                if (!t.started) {
                    // A turn takes its start rotation at its first step, from the value older
                    // turns have already written in this same pass; taking it when the turn is
                    // queued would miss them.
                    t.started = true;
                    t.from = modelled[k];
                    t.to = lookRotation(t.point - objects[k]->position());
                }
                const float left = 0.2f - t.elapsed;
                // Ten steps of 0.02 need not add up to exactly 0.2 in floats, so a remainder of up
                // to 0.00001 s counts as finished.
                const float progress = left <= 1e-5f ? 1 : std::min(1.0f, t.elapsed / 0.2f);
                modelled[k] = glm::normalize(glm::slerp(t.from, t.to, easeOutQuad(progress)));
                if (progress >= 1) t.elapsed = -1;
            }
            const Quat q = objects[k]->rotation();
            // q and -q are the same rotation, so the sign of the dot product is dropped.
            ASSERT_NEAR(std::abs(glm::dot(q, modelled[k])), 1, 1e-6f) << "object " << k << " frame " << frame;
        }
    }
}

// A tween that begins between two turns of a parent reads the child's world rotation: the older
// turn must have landed first, although the newer one overwrites it later in the same frame.
TEST(OverlappingTurns, ABeginInBetweenSeesTheOlderTurnLanded) {
    PhysicsTestWorld w;
    SceneObject& parent = w.object("parent", {0, 0, 0});
    SceneObject& child = w.object("child", {0, 0, 1}, &parent);
    tween::lookAt(parent, {1, 0, 0}, 0.2f);   // a quarter turn
    // The 0.03 s delay ends between the advances to 0.02 and 0.04, which leaves this tween 0.01 s
    // into its 1 s.
    tween::rotate(child, glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)), 1).setDelay(0.03f);
    tween::lookAt(parent, {-1, 0, 0}, 0.2f);
    w.tweens.advance(0.02f);   // both turns begin; the child's tween waits
    const Quat firstTo = lookRotation({1, 0, 0});
    const Quat afterFirst = glm::normalize(glm::slerp(identityQuat(), firstTo, easeOutQuad(0.1f)));
    const Quat secondTo = lookRotation({-1, 0, 0});
    w.tweens.advance(0.02f);   // the first turn lands, the child's tween begins, the second lands
    const Quat firstNow = glm::normalize(glm::slerp(identityQuat(), firstTo, easeOutQuad(0.2f)));
    const Quat childTo = glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0));
    const Quat childWorld = glm::normalize(glm::slerp(firstNow, childTo, easeOutQuad(0.01f)));
    // The local rotation is worked out against the parent as the older turn left it. The newer
    // turn writes the parent afterwards and carries the child along, so using the final parent
    // rotation here would expect the wrong value.
    const Quat childLocal = glm::normalize(glm::inverse(firstNow) * childWorld);
    // The newer turn took its start in the first advance, hence afterFirst and not firstNow; 0.04
    // s of 0.2 s is a progress of 0.2.
    const Quat parentNow = glm::normalize(glm::slerp(afterFirst, secondTo, easeOutQuad(0.2f)));
    EXPECT_NEAR(std::abs(glm::dot(parent.rotation(), parentNow)), 1, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(child.localRotation(), childLocal)), 1, 1e-5f);
}
