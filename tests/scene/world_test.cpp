// tests/scene/world_test.cpp - object lifetime, lifecycle order, sequences and clones.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/time.h"
#include "platform/scene/event.h"
#include "platform/scene/world.h"
#include "support/test_types.h"
#include "support/test_world.h"

using namespace platform;

namespace {

// Shared by every Recorder and kept for the whole test program, so a test that compares it must
// clear it first: other tests also add Recorders and leave their entries behind.
std::vector<std::string> gCalls;

// Each entry is built from the label at the moment of the call. A label set after the component
// has already woken is too late for its awake entry.
class Recorder : public Behaviour {
public:
    std::string label = "r";
    // Listed in fields along with the label, and read back from copies to see where a cloned
    // reference points.
    Ref<SceneObject> target;
    template <class V> void fields(V& v) {
        v("label", label);
        v("target", target);
    }
    void awake() override { gCalls.push_back(label + ".awake"); }
    void onEnable() override { gCalls.push_back(label + ".enable"); }
    void start() override { gCalls.push_back(label + ".start"); }
    void update() override { gCalls.push_back(label + ".update"); }
    void onDisable() override { gCalls.push_back(label + ".disable"); }
};
RUNNER_TEST_TYPE(Recorder);

// The length of resumedAt tells how far the sequence got: none while the first wait runs, one
// after it, two after the next frame.
class Waiter : public Behaviour {
public:
    std::vector<double> resumedAt;
    // A coroutine that keeps a pointer to its component and writes to resumedAt on each resume, so
    // it must not be resumed once the component is gone.
    Sequence twoWaits() {
        co_await waitSeconds(0.5);
        resumedAt.push_back(Time::time);
        co_await nextFrame();
        resumedAt.push_back(Time::time);
    }
};
RUNNER_TEST_TYPE(Waiter);

class Unlisted : public Behaviour {};   // engine-internal kinds are never registered

class PlaceWitness : public Behaviour {
public:
    // Starts at a value the test does not use, so a callback that did not run cannot pass for one
    // that saw the right place.
    Vec3 atAwake{-1}, atEnable{-1};
    // The two records are results of the callbacks, not settings, so they are not offered as
    // fields.
    template <class V> void fields(V&) {}
    void awake() override { atAwake = object().position(); }
    void onEnable() override { atEnable = object().position(); }
};
RUNNER_TEST_TYPE(PlaceWitness);

}   // namespace

// Components carry the registry's name; one the registry does not know reads as "", and a clone
// of an object leaves it out.
TEST(Components, CarryTheirRegisteredNameOrNone) {
    TestWorld w;
    SceneObject& o = w.world.createObject("o");
    w.world.addComponent<Recorder>(o);
    w.world.addComponent<Unlisted>(o);
    ASSERT_EQ(o.components().size(), 2u);
    EXPECT_EQ((*o.components().begin())->typeName(), "Recorder");
    EXPECT_EQ((*(o.components().begin() + 1))->typeName(), "");
    SceneObject& copy = w.world.clone(o, nullptr);
    // Two components on the original, one on the copy: the unregistered one is dropped without
    // failing the clone.
    EXPECT_EQ(copy.components().size(), 1u);
    EXPECT_NE(copy.getComponent<Recorder>(), nullptr);
}

// A path names every ancestor from the root, found again by findByPath.
TEST(Hierarchy, APathNamesEveryAncestorFromTheRoot) {
    TestWorld w;
    SceneObject& a = w.world.createObject("a");
    SceneObject& b = w.world.createObject("bb", &a);
    // An empty name still takes its place in the path, which is why d reads as "a/bb//d" with two
    // slashes in a row.
    SceneObject& c = w.world.createObject("", &b);
    SceneObject& d = w.world.createObject("d", &c);
    EXPECT_EQ(w.world.pathOf(a), "a");
    EXPECT_EQ(w.world.pathOf(b), "a/bb");
    EXPECT_EQ(w.world.pathOf(d), "a/bb//d");
    // The way back is checked for a path without an empty part.
    EXPECT_EQ(w.world.findByPath(w.world.pathOf(b)), &b);
}

// Using a reference to a removed object stops the game with the class's readable name.
TEST(RefDeathTest, UsingNoneNamesTheClass) {
    // The statement runs in a child process that is expected to die, so the whole world is built
    // inside it. Running 0.02 s carries the removal out; the reference is then used through its
    // arrow, which is what stops the program. The parentheses are escaped because the expected
    // text is a regular expression.
    EXPECT_DEATH(
        {
            TestWorld w;
            SceneObject& obj = w.world.createObject("o");
            Ref<Recorder> r = &w.world.addComponent<Recorder>(obj);
            w.world.destroy(obj, 0);
            w.runFor(0.02f);
            r->setEnabled(false);
        },
        "a reference to a removed or missing \\(anonymous namespace\\)::Recorder was used");
}

// The first destroy sets the time; later ones, sooner or not, change nothing.
TEST(Destroy, AScheduledRemovalIsNotBroughtForward) {
    TestWorld w;
    SceneObject& obj = w.world.createObject("o");
    Ref<SceneObject> r = obj;
    auto& recorder = w.world.addComponent<Recorder>(obj);
    Ref<Recorder> c = &recorder;
    // The object is due at 1 s and the second call, which asks for removal now, must not change
    // that. The checks fall on both sides of the time: still there at 0.5 s, gone at 0.5 + 0.6 =
    // 1.1 s.
    w.world.destroy(obj, 1);
    w.world.destroy(obj);
    // A component has a removal of its own, separate from its object's, so it goes first while the
    // object waits. Asking twice has no further effect.
    w.world.destroy(recorder);
    w.world.destroy(recorder);
    w.runFor(0.5f);
    EXPECT_TRUE(r);
    EXPECT_FALSE(c);   // the component's own removal was due at once
    w.runFor(0.6f);
    EXPECT_FALSE(r);
}

// A clone placed at a position stands there before its first call.
TEST(Clone, AtAPositionItsCallsSeeWhereItStands) {
    TestWorld w;
    SceneObject& original = w.world.createObject("original");
    original.setPosition({5, 0, 0});
    w.world.addComponent<PlaceWitness>(original);
    SceneObject& holder = w.world.createObject("holder");
    holder.setPosition({0, 0, 10});
    // The position is a world position even with a parent given. Taken as local to the holder at
    // (0, 0, 10), it would put the copy at (42, 0, 10); set only after the callbacks, it would
    // leave the witness with some earlier place.
    SceneObject& copy = w.world.clone(original, Vec3{42, 0, 0}, &holder);
    auto* witness = copy.getComponent<PlaceWitness>();
    EXPECT_EQ(witness->atAwake, Vec3(42, 0, 0));
    EXPECT_EQ(witness->atEnable, Vec3(42, 0, 0));
    EXPECT_EQ(copy.position(), Vec3(42, 0, 0));
}

TEST(Ref, ReadsAsNoneOnlyOnceRemoved) {
    struct Case {
        const char* name;
        float delay;
        float elapsed;
        bool alive;
    };
    // A negative delay means destroy is not called. The elapsed times lie on either side of the
    // removal: for a delay of 1 s, 0.5 s is before it and 1.02 s is just past it.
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
        // With no time to pass, no frame may run, since the end of a frame is what carries out the
        // removal.
        if (c.elapsed == 0)
            EXPECT_TRUE(r);
        else
            w.runFor(c.elapsed);
        EXPECT_EQ(static_cast<bool>(r), c.alive);
    }
}

// The checks hold whether or not b gets a's slot. If it does, a handle that knew just the slot
// would now lead to b, so the old one must still read as none while a new one to b works.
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
    // Recorders in other tests write to the same log.
    gCalls.clear();
    TestWorld w;
    SceneObject& parent = w.world.createObject("p");
    SceneObject& child = w.world.createObject("c", &parent);
    // Deactivated before the components are added, so their awake calls wait, for the child as
    // well, and the labels can be set first. On an active object the entry would carry the default
    // "r".
    parent.setActive(false);
    auto& a = w.world.addComponent<Recorder>(parent);
    a.label = "a";
    auto& b = w.world.addComponent<Recorder>(child);
    b.label = "b";
    EXPECT_TRUE(gCalls.empty()) << "created is deferred while inactive";
    parent.setActive(true);
    w.frame();
    parent.setActive(true);   // same state: nothing
    // Removing the parent takes the child with it, and both still get the update of the frame that
    // follows.
    w.world.destroy(parent);
    w.frame();
    // Awake and enable come in pairs, parent before child, while both starts come before either
    // update. The second frame has updates but no starts, as a component starts once, and the
    // disables come last because removal waits for the end of the frame.
    const std::vector<std::string> expected = {"a.awake",  "a.enable", "b.awake",   "b.enable",
                                               "a.start",  "b.start",  "a.update",  "b.update",
                                               "a.update", "b.update", "a.disable", "b.disable"};
    EXPECT_EQ(gCalls, expected);
}

TEST(Sequence, WaitsInGameTimeAndEndsWithItsObject) {
    TestWorld w;
    SceneObject& o = w.world.createObject("o");
    auto& waiter = w.world.addComponent<Waiter>(o);
    waiter.startSequence(waiter.twoWaits());
    // Stops one 0.02 s frame short of the 0.5 s wait, so the next frame is the one that must
    // resume it.
    w.runFor(0.48f);
    EXPECT_TRUE(waiter.resumedAt.empty());
    w.frame();   // game time reaches 0.5 s
    ASSERT_EQ(waiter.resumedAt.size(), 1u);
    // The second wait lasts one frame, whatever its length.
    w.frame();
    ASSERT_EQ(waiter.resumedAt.size(), 2u);

    // A deactivated object's sequence never resumes, even once reactivated.
    waiter.resumedAt.clear();
    // The object is switched off and on again with no frame between, so the sequence has to be
    // ended by the deactivation itself. The 1 s run is twice its first wait, long enough for a
    // survivor to show up in resumedAt.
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
    // One target lies inside the cloned tree and the other outside it. The first must be
    // redirected to the matching object of the copy, the second must stay as it is.
    r1.target = inner;
    auto& r2 = w.world.addComponent<Recorder>(inner);
    r2.target = outside;
    // The copy takes over the inactive state, so cloning an inactive template gives an inactive
    // object.
    tmpl.setActive(false);
    SceneObject& copy = w.world.clone(tmpl, nullptr);
    EXPECT_FALSE(copy.activeSelf());
    auto* c1 = copy.getComponent<Recorder>();
    auto* c2 = copy.child(0).getComponent<Recorder>();
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->target.get(), &copy.child(0));
    EXPECT_EQ(c2->target.get(), &outside);
}

// Caches of derived placements (physics shapes, world positions) trust these counters: a change
// they miss leaves a collider where it was.
TEST(TransformVersions, EveryPlacementChangeCountsForTheObjectAndItsAncestors) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& top, SceneObject& mid, SceneObject& low, SceneObject& spare)> change;
        bool lowChanges, midChanges;   // expected: low's own version, and everything below mid
    };
    const std::vector<Case> cases = {
        {"local position",
         [](auto&, auto&, auto& l, auto&) {
             l.setLocalPosition({1, 2, 3});
         },
         true, true},
        {"local rotation",
         [](auto&, auto&, auto& l, auto&) {
             l.setLocalRotation(fromEulerDegrees({0, 30, 0}));
         },
         true, true},
        {"local scale", [](auto&, auto&, auto& l, auto&) { l.setLocalScale(Vec3(2)); }, true, true},
        {"world position",
         [](auto&, auto&, auto& l, auto&) {
             l.setPosition({5, 0, 0});
         },
         true, true},
        {"world rotation",
         [](auto&, auto&, auto& l, auto&) {
             l.setRotation(fromEulerDegrees({0, 0, 45}));
         },
         true, true},
        {"turned about up", [](auto&, auto&, auto& l, auto&) { l.rotateAroundUp(10); }, true, true},
        {"translated",
         [](auto&, auto&, auto& l, auto&) {
             l.translateLocal({0, 0, 1});
         },
         true, true},
        {"sign of zero",
         [](auto&, auto&, auto& l, auto&) {
             // Minus zero compares equal to zero, yet it counts as a change here, so a plain
             // comparison of values is not enough to decide that nothing changed.
             l.setLocalPosition({-0.0f, 0, 0});
         },
         true, true},
        {"re-parented away", [](auto&, auto&, auto& l, auto& spare) { l.setParent(&spare); }, true, true},
        {"detached", [](auto&, auto&, auto& l, auto&) { l.detach(); }, true, true},
        {"child created", [](auto&, auto&, auto& l, auto&) { l.world().createObject("new", &l); }, false, true},
        {"spare joins mid", [](auto&, auto& m, auto&, auto& spare) { spare.setParent(&m, false); }, false, true},
        {"mid moved",
         [](auto&, auto& m, auto&, auto&) {
             // Low moves in the world along with mid, but its own version stays. A cache of a
             // world placement therefore has to look at the versions of the ancestors too.
             m.setLocalPosition({0, 1, 0});
         },
         false, false},
        {"top moved",
         [](auto& t, auto&, auto&, auto&) {
             t.setLocalPosition({0, 1, 0});
         },
         false, false},
        {"same values again",
         [](auto&, auto&, auto& l, auto&) {
             // Writing back identical values must leave the versions alone, or caches would be
             // rebuilt for nothing.
             l.setLocalPosition(l.localPosition());
             l.setLocalRotation(l.localRotation());
             l.setLocalScale(l.localScale());
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        SceneObject& top = w.world.createObject("top");
        SceneObject& mid = w.world.createObject("mid", &top);
        SceneObject& low = w.world.createObject("low", &mid);
        SceneObject& spare = w.world.createObject("spare");
        // Read after the tree is built, because creating a child already changes the versions
        // above it. The checks below ask whether a version differs, not by how much.
        const std::uint64_t lowWas = low.transformVersion(), midBelow = mid.descendantsVersion(),
                            topBelow = top.descendantsVersion(), lowBelow = low.descendantsVersion();
        c.change(top, mid, low, spare);
        EXPECT_EQ(low.transformVersion() != lowWas, c.lowChanges);
        EXPECT_EQ(mid.descendantsVersion() != midBelow, c.midChanges);
        // Whatever changes below mid changes below top too; an object's own move is not "below" it.
        EXPECT_EQ(top.descendantsVersion() != topBelow, c.midChanges || std::string(c.name) == "mid moved");
        // Low starts without children, so its own moves and re-parenting leave this version alone;
        // a new child is the one case that changes it.
        EXPECT_EQ(low.descendantsVersion() != lowBelow, std::string(c.name) == "child created");
    }
}

// A kept placement is the object's world placement after any change anywhere on its chain, with
// the grandparent's placement shared: two keepers under different grandparents, asked in turn, each
// get their own, and a new object built where a removed grandparent lay is not taken for it.
TEST(KeptPlacement, FollowsEveryChangeOnTheChain) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& root, SceneObject& group, SceneObject& leader, SceneObject& self,
                           SceneObject& other)>
            change;
    };
    // The re-parenting cases also change the length of the chain: self under the other group has
    // the root as grandparent, a detached leader leaves self with a parent but no grandparent, and
    // a detached self has neither.
    const std::vector<Case> cases = {
        {"nothing", [](auto&, auto&, auto&, auto&, auto&) {}},
        {"self moved",
         [](auto&, auto&, auto&, auto& s, auto&) {
             s.setLocalPosition({0.5f, 1, 0});
         }},
        {"self scaled and turned",
         [](auto&, auto&, auto&, auto& s, auto&) {
             s.setLocalScale(Vec3(2));
             s.rotateAroundUp(30);
         }},
        {"leader moved",
         [](auto&, auto&, auto& l, auto&, auto&) {
             l.setLocalPosition({3, 0, 1});
         }},
        {"group walked",
         [](auto&, auto& g, auto&, auto&, auto&) {
             g.setLocalPosition({0, 0, 7});
         }},
        {"root turned", [](auto& r, auto&, auto&, auto&, auto&) { r.rotateAroundUp(90); }},
        {"self to the other group", [](auto&, auto&, auto&, auto& s, auto& o) { s.setParent(&o, false); }},
        {"leader to the root", [](auto& r, auto&, auto& l, auto&, auto&) { l.setParent(&r, false); }},
        {"leader to the other group", [](auto&, auto&, auto& l, auto&, auto& o) { l.setParent(&o, false); }},
        {"self detached", [](auto&, auto&, auto&, auto& s, auto&) { s.setParent(nullptr, false); }},
        {"leader detached", [](auto&, auto&, auto& l, auto&, auto&) { l.setParent(nullptr, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        SceneObject& root = w.object("root", {1, 0, 0});
        SceneObject& group = w.object("group", {0, 0, 2}, &root);
        // The turn here and the scale of the other group make the two grandparents differ in more
        // than position, so a mixed-up placement shows in the rotation and scale columns too.
        group.rotateAroundUp(20);
        SceneObject& leader = w.object("leader", {0.4f, 0, 0.6f}, &group);
        SceneObject& self = w.world.createObject("self", &leader);
        // A second character under another group, asked between: the keepers share the world's cache.
        SceneObject& other = w.object("other", {-2, 0, 5}, &root);
        other.setLocalScale(Vec3(1.5f));
        SceneObject& otherSelf = w.world.createObject("self", &w.object("leader", {0, 0, 1}, &other));
        KeptPlacement kept, otherKept;
        // Asks both keepers in turn, twice, and compares each with the placement worked out
        // directly from its object.
        auto expectPlaced = [&](const char* when) {
            SCOPED_TRACE(when);
            for (int i = 0; i < 2; ++i) {   // the second time from what was kept
                Vec4 got[3], otherGot[3];
                kept.place(self, got);
                otherKept.place(otherSelf, otherGot);
                const Mat4 want = self.localToWorld(), otherWant = otherSelf.localToWorld();
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 4; ++col) {
                        // The indices are swapped because a kept placement is three rows while the
                        // matrix is stored by columns: the x translation is got[0][3] and
                        // want[3][0]. The tolerance allows for rounding along a different order of
                        // multiplications.
                        EXPECT_NEAR(got[row][col], want[col][row], 1e-5f) << row << "," << col;
                        EXPECT_NEAR(otherGot[row][col], otherWant[col][row], 1e-5f) << row << "," << col;
                    }
            }
        };
        // Fills the caches before the change. Without this the later checks would compute
        // everything for the first time and could not catch a stale value.
        expectPlaced("before");
        c.change(root, group, leader, self, other);
        expectPlaced("after");
        // A second change, after the chain may have been rebuilt: a self that has left the group
        // must not follow it, and one still below it must.
        group.setLocalPosition(group.localPosition() + Vec3(0, 0, 1));   // and the group walks on
        expectPlaced("walking on");
    }
}

TEST(KeptPlacement, ANewGrandparentWhereAnOldOneLayIsPlacedAnew) {
    TestWorld w;
    SceneObject* group = &w.object("group", {0, 0, 5});
    SceneObject* self = &w.world.createObject("self", &w.world.createObject("leader", group));
    // The translation is the last element of each row.
    auto translation = [](KeptPlacement& kept, const SceneObject& o) {
        Vec4 rows[3];
        kept.place(o, rows);
        return Vec3(rows[0].w, rows[1].w, rows[2].w);
    };
    KeptPlacement kept;
    // Leader and self sit at their parents' origins, so self stands exactly where the group does.
    EXPECT_EQ(translation(kept, *self), Vec3(0, 0, 5));
    // Leader and self go with the group, so the self pointer must not be used again until it is
    // set to the new object below.
    w.world.destroy(*group);
    w.frame();   // removed, and its memory free for the next object
    // Objects that land elsewhere stay alive and keep their memory, so each further try has to
    // take another place.
    for (int i = 0; i < 64; ++i) {   // until an object is built where the old group was
        SceneObject& made = w.object("group", {0, 0, -3});
        // The old pointer serves for its address alone; the object it named is gone.
        if (&made != group) continue;
        self = &w.world.createObject("self", &w.world.createObject("leader", &made));
        // The keeper of a new character starts anew, and the grandparent's shared placement too.
        KeptPlacement fresh;
        // A shared placement recognised by address alone would still give the old group's (0, 0,
        // 5).
        EXPECT_EQ(translation(fresh, *self), Vec3(0, 0, -3));
        return;
    }
    // Where memory is reused is up to the allocator, so missing the old place is not a failure.
    GTEST_SKIP() << "no object was built in the removed group's place";
}

TEST(Event, SkipsRemovedSubscribersAndAllowsUnsubscribingInside) {
    TestWorld w;
    Event<> e;
    int calls = 0;
    SceneObject& o = w.world.createObject("o");
    auto& r = w.world.addComponent<Recorder>(o);
    // Tied to the recorder: once that component is removed, this callback is no longer run.
    e.subscribe(&r, [&] { ++calls; });
    // Declared before subscribing so that the callback can capture it by reference; it reads the
    // value at the call, after subscribe has returned it.
    int token = 0;
    // No owner, so it stays until it is unsubscribed, which it does from inside its own call while
    // the event is still going through its subscribers.
    token = e.subscribe(nullptr, [&] {
        ++calls;
        e.unsubscribe(token);
    });
    e.invoke();
    EXPECT_EQ(calls, 2);
    w.world.destroy(o);
    w.frame();
    e.invoke();
    EXPECT_EQ(calls, 2);
    // The second invoke found nobody to call, and the removed recorder's entry is no longer
    // counted either.
    EXPECT_EQ(e.subscriberCount(), 0u);
}
