// tests/scene/world_test.cpp - object lifetime, lifecycle order, sequences and clones.
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/scene/event.h"
#include "platform/scene/world.h"
#include "support/test_world.h"

using namespace platform;

namespace {

std::vector<std::string> gCalls;

class Recorder : public Behaviour {
public:
    std::string label = "r";
    Ref<SceneObject> target;
    template <class V> void fields(V& v) { v("label", label); v("target", target); }
    void awake() override { gCalls.push_back(label + ".awake"); }
    void onEnable() override { gCalls.push_back(label + ".enable"); }
    void start() override { gCalls.push_back(label + ".start"); }
    void update() override { gCalls.push_back(label + ".update"); }
    void onDisable() override { gCalls.push_back(label + ".disable"); }
};
RUNNER_COMPONENT(Recorder);

class Waiter : public Behaviour {
public:
    std::vector<double> resumedAt;
    Sequence twoWaits() {
        co_await waitSeconds(0.5);
        resumedAt.push_back(Time::time);
        co_await nextFrame();
        resumedAt.push_back(Time::time);
    }
};
RUNNER_COMPONENT(Waiter);

}  // namespace

TEST(Ref, ReadsAsNoneOnlyOnceRemoved) {
    struct Case { const char* name; float delay; float elapsed; bool alive; };
    const Case kCases[] = {{"not removed", -1, 1.0f, true},
                           {"removed, same frame", 0, 0.0f, true},   // live until the end of the frame
                           {"removed, after the frame", 0, 0.02f, false},
                           {"removed in 1 s, after 0.5 s", 1, 0.5f, true},
                           {"removed in 1 s, after 1.02 s", 1, 1.02f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        SceneObject& obj = w.world.createObject("o");
        Ref<SceneObject> r = obj;
        if (c.delay >= 0) w.world.destroy(obj, c.delay);
        if (c.elapsed == 0) EXPECT_TRUE(r);
        else w.runFor(c.elapsed);
        EXPECT_EQ(static_cast<bool>(r), c.alive);
    }
}

TEST(Ref, ReusedSlotDoesNotReviveOldHandle) {
    TestWorld w;
    SceneObject& a = w.world.createObject("a");
    Ref<SceneObject> old = a;
    w.world.destroy(a);
    w.frame();
    SceneObject& b = w.world.createObject("b");   // may take a's slot
    EXPECT_FALSE(old);
    EXPECT_TRUE(Ref<SceneObject>(b));
    EXPECT_TRUE(old == nullptr);
}

TEST(Lifecycle, OrderAcrossActivationAndRemoval) {
    gCalls.clear();
    TestWorld w;
    SceneObject& parent = w.world.createObject("p");
    SceneObject& child = w.world.createObject("c", &parent);
    parent.setActive(false);
    auto& a = w.world.addComponent<Recorder>(parent);
    a.label = "a";
    auto& b = w.world.addComponent<Recorder>(child);
    b.label = "b";
    EXPECT_TRUE(gCalls.empty()) << "created is deferred while inactive";
    parent.setActive(true);
    w.frame();
    parent.setActive(true);   // same state: nothing
    w.world.destroy(parent);
    w.frame();
    const std::vector<std::string> expected = {"a.awake", "a.enable", "b.awake", "b.enable", "a.start", "b.start",
                                               "a.update", "b.update", "a.update", "b.update", "a.disable", "b.disable"};
    EXPECT_EQ(gCalls, expected);
}

TEST(Sequence, WaitsInGameTimeAndEndsWithItsObject) {
    TestWorld w;
    SceneObject& o = w.world.createObject("o");
    auto& waiter = w.world.addComponent<Waiter>(o);
    waiter.startSequence(waiter.twoWaits());
    w.runFor(0.48f);
    EXPECT_TRUE(waiter.resumedAt.empty());
    w.frame();   // game time reaches 0.5 s
    ASSERT_EQ(waiter.resumedAt.size(), 1u);
    w.frame();
    ASSERT_EQ(waiter.resumedAt.size(), 2u);

    // A deactivated object's sequence never resumes, even once reactivated.
    waiter.resumedAt.clear();
    waiter.startSequence(waiter.twoWaits());
    o.setActive(false);
    o.setActive(true);
    w.runFor(1.0f);
    EXPECT_TRUE(waiter.resumedAt.empty());
}

TEST(Clone, ReferencesInsideTheCopyPointAtTheCopy) {
    TestWorld w;
    SceneObject& outside = w.world.createObject("outside");
    SceneObject& tmpl = w.world.createObject("template");
    SceneObject& inner = w.world.createObject("inner", &tmpl);
    auto& r1 = w.world.addComponent<Recorder>(tmpl);
    r1.target = inner;
    auto& r2 = w.world.addComponent<Recorder>(inner);
    r2.target = outside;
    tmpl.setActive(false);
    SceneObject& copy = w.world.clone(tmpl, nullptr);
    EXPECT_FALSE(copy.activeSelf());
    auto* c1 = copy.getComponent<Recorder>();
    auto* c2 = copy.child(0).getComponent<Recorder>();
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->target.get(), &copy.child(0));
    EXPECT_EQ(c2->target.get(), &outside);
}

TEST(Event, SkipsRemovedSubscribersAndAllowsUnsubscribingInside) {
    TestWorld w;
    Event<> e;
    int calls = 0;
    SceneObject& o = w.world.createObject("o");
    auto& r = w.world.addComponent<Recorder>(o);
    e.subscribe(&r, [&] { ++calls; });
    int token = 0;
    token = e.subscribe(nullptr, [&] { ++calls; e.unsubscribe(token); });
    e.invoke();
    EXPECT_EQ(calls, 2);
    w.world.destroy(o);
    w.frame();
    e.invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.subscriberCount(), 0u);
}
