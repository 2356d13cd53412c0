// Contact-begin events: who hears them, when they begin, and what inactive or removed colliders do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "support/physics_world.h"

using namespace platform;

namespace {

// Small physics worlds are stepped frame by frame while recorders append each contact-begin call
// to one shared log, which the tests then compare with the calls they expect. The usual pattern is
// a frame with the colliders apart, a check that the log is empty, a change, another frame and a
// check of the new calls. The changes cover movement, edits to colliders, regrouping under other
// parents, switching off and removal. The last tests let dynamic bodies fall and come to rest.
std::vector<std::string> gLog;

// Logs "self<other" for trigger calls and "self|other" for collision calls.
struct Recorder : Behaviour {
    // Optional; it runs after the call is logged, so a callback that destroys or deactivates
    // objects cannot lose the entry.
    std::function<void(Collider&)> onTrigger;
    void onTriggerEnter(Collider& other) override {
        gLog.push_back(object().name() + "<" + other.object().name());
        if (onTrigger) onTrigger(other);
    }
    void onCollisionEnter(Collision& c) override { gLog.push_back(object().name() + "|" + c.object().name()); }
};

struct Contacts : ::testing::Test {
    PhysicsTestWorld w;
    // The log outlives a single test, so entries of the previous one are dropped here.
    Contacts() { gLog.clear(); }

    // The size is the full edge length: the default of 2 reaches one unit to each side of the
    // centre.
    SceneObject& triggerBox(const char* name, Vec3 at, Vec3 size = Vec3(2)) {
        auto& o = w.object(name, at);
        auto& box = w.world.addComponent<BoxCollider>(o);
        box.size = size;
        box.isTrigger = true;
        w.world.addComponent<Recorder>(o);
        return o;
    }
    SceneObject& kinematicCapsule(const char* name, Vec3 at, SceneObject* parent = nullptr) {
        auto& o = w.object(name, at, parent);
        auto& body = w.world.addComponent<Rigidbody>(o);
        // Kinematic, so gravity does not move it and the test alone decides where it is.
        body.isKinematic = true;
        w.world.addComponent<CapsuleCollider>(o).radius = 0.3f;
        w.world.addComponent<Recorder>(o);
        return o;
    }
    // Taking the log also empties it, so each check sees the calls made since the one before.
    std::vector<std::string> take() { return std::exchange(gLog, {}); }
};

using Log = std::vector<std::string>;

TEST_F(Contacts, BodyPlacedIntoTriggerBeginsOnceUntilItLeaves) {
    triggerBox("gate", {0, 0, 5});
    auto& runner = kinematicCapsule("runner", {0, 0, 0});
    auto& body = *runner.getComponent<Rigidbody>();
    w.frame();
    EXPECT_TRUE(take().empty());

    // The gate spans z 4 to 6, so 4.5 is inside. Both objects carry a recorder, hence one call
    // each.
    body.setPosition({0, 0, 4.5f});
    w.frame();
    EXPECT_EQ(take(), (Log{"gate<runner", "runner<gate"}));
    body.setPosition({0.2f, 0, 5});   // still inside
    w.runFor(0.1f);
    EXPECT_TRUE(take().empty());

    // Leaving logs nothing, but it ends the contact, so the return to z = 5 begins a new one with
    // two calls.
    body.setPosition({0, 0, 10});
    w.frame();
    EXPECT_TRUE(take().empty());
    body.setPosition({0, 0, 5});
    w.frame();
    EXPECT_EQ(take().size(), 2u);
}

// Case table: how the mover gets into a trigger, and who must hear of it.
struct MoveCase {
    const char* name;
    // May step frames itself; the test runs one more frame afterwards.
    std::function<void(PhysicsTestWorld&, SceneObject& mover)> move;
};

TEST_F(Contacts, EveryWayOfMovingReachesTriggers) {
    std::vector<MoveCase> cases = {
        {"placement",
         [](PhysicsTestWorld&, SceneObject& o) {
             o.setPosition({0, 0, 5});
         }},
        {"tween",
         [](PhysicsTestWorld& w, SceneObject& o) {
             tween::move(o, {0, 0, 5}, 0.1f);
             w.runFor(0.1f);
         }},
        {"parent",
         [](PhysicsTestWorld& w, SceneObject& o) {
             // The mover sits at its holder's origin, so moving the holder carries it to z = 5
             // without touching its own placement.
             o.parent()->setPosition({0, 0, 5});
         }},
        {"chase",
         [](PhysicsTestWorld& w, SceneObject& o) {
             // Twenty steps of 0.25 end at z = 5. The mover enters the gate on the way and stays
             // in it, so there is still a single begin.
             for (int i = 0; i < 20; ++i) {
                 o.setPosition(o.position() + Vec3(0, 0, 0.25f));
                 w.frame();
             }
         }},
    };
    for (auto& c : cases) {
        PhysicsTestWorld world;
        // The log is shared between the worlds of all cases, so each case starts by clearing it.
        gLog.clear();
        auto& gate = world.object("gate", {0, 0, 5});
        auto& box = world.world.addComponent<BoxCollider>(gate);
        box.isTrigger = true;
        world.world.addComponent<Recorder>(gate);
        auto& holder = world.object("holder", {0, 0, 0});
        auto& mover = world.object("mover", {0, 0, 0}, &holder);
        world.world.addComponent<SphereCollider>(mover).radius = 0.25f;   // no body: moves with its transform
        // A frame with the mover outside comes first, so the begin can only come from the move
        // under test.
        world.frame();
        c.move(world, mover);
        world.frame();
        // The mover has no recorder, so the gate's call is the whole log.
        EXPECT_EQ(take(), (Log{"gate<mover"})) << c.name;
    }
}

// A collider without a body keeps its world shape while nothing it is made of changed: each
// change of its own fields or of a placement anywhere above it must reach the contacts.
TEST_F(Contacts, ABodilessTriggerFollowsItsFieldsAndEveryAncestor) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& site, SceneObject& post, BoxCollider& gate)> change;
    };
    const Case cases[] = {
        {"its size",
         [](SceneObject&, SceneObject&, BoxCollider& g) {
             // The gate is 1 deep at z = 5, from 4.5 to 5.5. A depth of 5 makes it start at 2.5,
             // which takes in the mover at 3.2.
             g.size = {1, 1, 5};
         }},
        {"its centre",
         [](SceneObject&, SceneObject&, BoxCollider& g) {
             // The box now spans z 3 to 4, while the mover at 3.2 reaches 3.45. Moving the object
             // by the same amount in the next case gives the same place.
             g.center = {0, 0, -1.5f};
         }},
        {"its own place",
         [](SceneObject&, SceneObject&, BoxCollider& g) {
             g.object().setLocalPosition({0, 0, -1.5f});
         }},
        {"the parent's scale",
         [](SceneObject&, SceneObject& post, BoxCollider&) {
             // The scale of 5 stretches the box of depth 1 to 5 in the world, although the
             // collider's own size is unchanged.
             post.setLocalScale({1, 1, 5});
         }},
        {"the grandparent's turn",
         [](SceneObject& site, SceneObject&, BoxCollider&) {
             // The post is 2 ahead of the site at z = 3; a quarter turn puts it at (2, 0, 3), on
             // the second mover.
             site.setLocalRotation(glm::angleAxis(glm::radians(90.0f), kUp));   // the gate swings to x = 2
         }},
    };
    for (const Case& c : cases) {
        PhysicsTestWorld world;
        gLog.clear();
        SceneObject& site = world.object("site", {0, 0, 3});
        SceneObject& post = world.object("post", {0, 0, 5}, &site);   // world places: 2 ahead of the site
        SceneObject& gateObject = world.object("gate", {0, 0, 5}, &post);
        auto& gate = world.world.addComponent<BoxCollider>(gateObject);
        gate.size = Vec3(1);
        gate.isTrigger = true;
        world.world.addComponent<Recorder>(gateObject);
        for (Vec3 at : {Vec3(0, 0, 3.2f), Vec3(2, 0, 3)}) {   // ahead of the gate, and where it swings to
            auto& mover = world.object("mover", at);
            world.world.addComponent<SphereCollider>(mover).radius = 0.25f;
        }
        // Several frames without a change come first, so that the shape kept from them is what the
        // change has to replace.
        for (int i = 0; i < 3; ++i) world.frame();
        EXPECT_TRUE(take().empty()) << c.name;
        c.change(site, post, gate);
        world.frame();
        // Both movers have the same name, so a single entry also shows that the change reached
        // just one of them.
        EXPECT_EQ(take(), (Log{"gate<mover"})) << c.name;
    }
}

TEST_F(Contacts, ChildCollidersReportToTheirBodysObject) {
    auto& group = w.object("group", {0, 0, 0});
    auto& body = w.world.addComponent<Rigidbody>(group);
    body.isKinematic = true;
    w.world.addComponent<Recorder>(group);
    auto& holder = w.object("holder", {0, 0, 0}, &group);
    for (int i = 0; i < 3; ++i) {
        // The leaders stand at x 0, 2 and 4; the third lies beyond the trigger's edge at 2.5.
        auto& leader = w.object(("leader" + std::to_string(i)).c_str(), {i * 2.0f, 0, 0}, &holder);
        w.world.addComponent<CapsuleCollider>(leader).radius = 0.3f;
        w.world.addComponent<Recorder>(leader);
    }
    triggerBox("fans", {1, 0, 3}, {3, 2, 1});   // spans x -0.5..2.5: leaders 0 and 1
    w.frame();
    EXPECT_TRUE(take().empty());
    body.setPosition({0, 0, 3});
    w.frame();
    Log log = take();
    // The order of the calls within a step is not part of this test, so the log is sorted before
    // it is compared.
    std::sort(log.begin(), log.end());
    // The trigger is told of the leader's collider, not of the body. The body's object hears once
    // for each touching leader, so group<fans appears twice, and each leader hears as well.
    EXPECT_EQ(log, (Log{"fans<leader0", "fans<leader1", "group<fans", "group<fans", "leader0<fans", "leader1<fans"}));
    // The body is found although the holder stands between it and the leader.
    EXPECT_EQ(holder.child(0).getComponent<Collider>()->attachedBody(), &body);
}

// A body keeps its colliders' shapes in its own frame between steps: every change that is not a
// move of the body itself must still reach the contacts. The leader starts 2 units left of a
// trigger at the origin, under a holder (at the origin) under the body (at x = -1).
struct BodyChangeCase {
    const char* name;
    std::function<void(SceneObject& body, SceneObject& holder, SceneObject& leader)> change;
};

TEST_F(Contacts, ChangesInsideABodyReachTriggers) {
    // Each change is chosen to bring the leader's sphere over the origin, where the gate is, by a
    // different route through the hierarchy.
    const std::vector<BodyChangeCase> cases = {
        {"leader moved in its holder",
         [](SceneObject&, SceneObject&, SceneObject& l) {
             l.setLocalPosition({0, 0, 0});
         }},
        {"holder moved in the body",
         [](SceneObject&, SceneObject& h, SceneObject&) {
             // The body is at x = -1, so a local 3 puts the holder at 2 and the leader, 2 to its
             // left, at 0.
             h.setLocalPosition({3, 0, 0});
         }},
        {"body turned",
         [](SceneObject& b, SceneObject&, SceneObject&) {
             // The leader is 1 to the left of the body at x = -1; half a turn puts it 1 to the
             // right, at 0.
             b.setRotation(fromEulerDegrees({0, 180, 0}));
         }},
        {"body mirrored",
         [](SceneObject& b, SceneObject&, SceneObject&) {
             // The mirrored x axis takes the leader from 1 left of the body to 1 right of it, at
             // 0, without a rotation.
             b.setLocalScale({-1, 1, 1});
         }},
        {"holder scaled", [](SceneObject&, SceneObject& h, SceneObject&) { h.setLocalScale(Vec3(0.1f)); }},
        {"collider centre",
         [](SceneObject&, SceneObject&, SceneObject& l) {
             // The object stays at -2 and its sphere alone moves, to -2 + 2 = 0.
             l.getComponent<SphereCollider>()->center = {2, 0, 0};
         }},
        {"collider radius",
         [](SceneObject&, SceneObject&, SceneObject& l) { l.getComponent<SphereCollider>()->radius = 2.6f; }},
        {"leader joins another body",
         [](SceneObject&, SceneObject&, SceneObject& l) {
             // The other body's holder is at x = 2. The leader keeps its local -2 under it and so
             // ends at 0.
             l.setParent(&l.world().findByPath("other")->child(0), false);
         }},
        {"leader placed in the world",
         [](SceneObject&, SceneObject&, SceneObject& l) {
             l.setPosition({0, 0, 0});
         }},
        {"leader turned onto the gate",
         [](SceneObject&, SceneObject&, SceneObject& l) {
             l.getComponent<SphereCollider>()->center = {-2, 0, 0};   // behind it, until it turns about
             l.setLocalRotation(fromEulerDegrees({0, 180, 0}));
         }},
        {"holder joins another body",   // the leader's own parent stays: the chain above it changed
         [](SceneObject&, SceneObject& h, SceneObject&) {
             h.setParent(&h.world().findByPath("other")->child(0), false);
             // Local zero puts the holder at x = 2, on the other body's holder, and the leader 2
             // to its left at 0.
             h.setLocalPosition({0, 0, 0});
         }},
        {"leader moved to a holder nearer the gate",
         [](SceneObject& b, SceneObject&, SceneObject& l) {
             SceneObject& nearer = l.world().createObject("nearer", &b);
             // The new holder is at -1 + 3 = 2, so the leader's unchanged local -2 leads to 0. The
             // leader stays in the same body throughout.
             nearer.setLocalPosition({3, 0, 0});
             l.setParent(&nearer, false);
         }},
        {"the body's parent moved",
         [](SceneObject& b, SceneObject&, SceneObject&) {
             SceneObject& stage = b.world().createObject("stage");
             // The stage is still at the origin when the body joins it, so nothing moves until the
             // stage does; its 2 units then carry the leader from -2 to 0.
             b.setParent(&stage);
             stage.setPosition({2, 0, 0});
         }},
    };
    for (const auto& c : cases) {
        PhysicsTestWorld world;
        gLog.clear();
        auto& gate = world.object("gate", {0, 0, 0});
        world.world.addComponent<BoxCollider>(gate).isTrigger = true;
        world.world.addComponent<Recorder>(gate);
        auto& body = world.object("body", {-1, 0, 0});
        world.world.addComponent<Rigidbody>(body).isKinematic = true;
        auto& holder = world.object("holder", {0, 0, 0}, &body);
        auto& leader = world.object("leader", {-2, 0, 0}, &holder);
        world.world.addComponent<SphereCollider>(leader).radius = 0.3f;
        // Enough company that the body answers through its grid.
        for (int i = 0; i < 20; ++i)
            world.world.addComponent<SphereCollider>(world.object("mate", {-4, 0, -20.0f - i}, &holder));
        // Present in every case, though just two of them use it. It has no collider, so it adds no
        // contact of its own.
        auto& other = world.object("other", {2, 0, 0});
        world.world.addComponent<Rigidbody>(other).isKinematic = true;
        world.object("otherHolder", {2, 0, 0}, &other);
        world.frame();
        world.frame();   // a step in which nothing inside the body changed
        // A contact that already existed would go on silently after the change, and the begin
        // expected below would not come.
        ASSERT_TRUE(take().empty()) << c.name;
        c.change(body, holder, leader);
        world.frame();
        // The mates are at least 20 units away along z before the change and stay clear of the
        // gate, so the leader is the one collider to report.
        EXPECT_EQ(take(), (Log{"gate<leader"})) << c.name;
    }
}

// A body whose objects stand still is not looked into; whatever else can change a member's
// contacts must still be seen on the very step after it changed.
struct QuietBodyCase {
    const char* name;
    std::function<void(SceneObject& holder, SceneObject& leader)> change;
    std::vector<std::string> expected;   // the calls of the step after the change
};

TEST_F(Contacts, AQuietBodyStillSeesWhatChangedWithoutMoving) {
    const std::vector<QuietBodyCase> cases = {
        {"collider added to an object already in the body",
         [](SceneObject& h, SceneObject&) { h.world().addComponent<SphereCollider>(h); },   // reaches the gate
         {"gate<holder"}},
        {"radius written by the scene-file loader",
         [](SceneObject&, SceneObject& l) {
             FieldContext ctx;
             // The field is written through the registered loader, not by the test's own
             // assignment. From x = -2 a radius of 2.6 reaches 0.6, past the gate's centre.
             Registry::find("SphereCollider")->load(*l.getComponent<SphereCollider>(), Json{{"radius", 2.6}}, ctx);
         },
         {"gate<leader"}},
    };
    for (const auto& c : cases) {
        PhysicsTestWorld world;
        gLog.clear();
        auto& gate = world.object("gate", {0, 0, 10});   // away from the origin, where a shape starts
        world.world.addComponent<BoxCollider>(gate).isTrigger = true;
        world.world.addComponent<Recorder>(gate);
        auto& body = world.object("body", {-1, 0, 10});
        world.world.addComponent<Rigidbody>(body).isKinematic = true;
        // The holder stands on the gate but has no collider yet, so the gate hears nothing until
        // one is added.
        auto& holder = world.object("holder", {0, 0, 10}, &body);
        auto& leader = world.object("leader", {-2, 0, 10}, &holder);
        world.world.addComponent<SphereCollider>(leader).radius = 0.3f;
        for (int i = 0; i < 20; ++i)
            world.world.addComponent<SphereCollider>(world.object("mate", {-4, 0, -20.0f - i}, &holder));
        world.frame();
        world.frame();   // nothing inside the body changed: it is quiet now
        ASSERT_TRUE(take().empty()) << c.name;
        c.change(holder, leader);
        world.frame();
        // The call must come on the very first step after the change; the frame after that adds
        // none because the contact continues.
        EXPECT_EQ(take(), c.expected) << c.name;
        world.frame();
        EXPECT_TRUE(take().empty()) << c.name << ": the contact goes on";
    }
}

TEST_F(Contacts, AMemberOfAQuietBodyRemovedMidContactEndsItAndANewOneBeginsAfresh) {
    triggerBox("gate", {0, 0, 10});
    auto& body = w.object("body", {0, 0, 10});
    w.world.addComponent<Rigidbody>(body).isKinematic = true;
    auto& leader = w.object("leader", {0, 0, 10}, &body);
    w.world.addComponent<SphereCollider>(leader);
    // The mates lie far from the gate, so the leader's contact is the single one counted below.
    for (int i = 0; i < 20; ++i) w.world.addComponent<SphereCollider>(w.object("mate", {-4, 0, -20.0f - i}, &body));
    w.frame();
    EXPECT_EQ(take(), (Log{"gate<leader"}));
    w.frame();   // quiet
    // The contact must survive a step in which the body was quiet, or its end could not be tested.
    ASSERT_EQ(w.physics.contactCount(), 1u);
    // Only the collider goes; the leader object stays where it is, so no movement hints at the
    // change.
    w.world.destroy(*leader.getComponent<SphereCollider>());
    w.frame();   // removed at the end of this frame
    w.frame();
    EXPECT_EQ(w.physics.contactCount(), 0u);
    // The contact must begin although neither the leader nor its body has moved since the old
    // collider was there.
    w.world.addComponent<SphereCollider>(leader);   // the same object, not moved
    w.frame();
    EXPECT_EQ(take(), (Log{"gate<leader"})) << "a new collider begins afresh";
    EXPECT_EQ(w.physics.contactCount(), 1u);
}

TEST_F(Contacts, ABodyWithOneColliderMeetsTriggersOnEitherSide) {
    // A large trigger starts before the runner along the road, a small one after it: the contact
    // finder pairs them in either order.
    triggerBox("behind", {0, 0, -3});
    // With an edge of 0.2 it spans z 2.9 to 3.1, while the one behind spans -4 to -2; the runner
    // at 0 touches neither.
    triggerBox("ahead", {0, 0, 3}, Vec3(0.2f));
    auto& runner = kinematicCapsule("runner", {0, 0, 0});
    w.frame();
    EXPECT_TRUE(take().empty());
    for (float z : {-3.0f, 3.0f}) {
        // The second pass jumps straight from one trigger to the other. Leaving the first is not
        // logged, so each pass sees two calls.
        runner.getComponent<Rigidbody>()->setPosition({0, 0, z});
        w.frame();
        Log log = take();
        std::sort(log.begin(), log.end());
        const std::string gate = z < 0 ? "behind" : "ahead";
        EXPECT_EQ(log, (Log{gate + "<runner", "runner<" + gate})) << gate;
    }
}

TEST_F(Contacts, InactiveObjectsHaveNoContactsAndBeginAgainWhenActive) {
    triggerBox("gate", {0, 0, 0});
    auto& runner = kinematicCapsule("runner", {0, 0, 0});
    // The runner starts inside the gate, so the silence that follows is due to its being inactive,
    // not to distance.
    runner.setActive(false);
    w.runFor(0.1f);
    EXPECT_TRUE(take().empty());
    runner.setActive(true);
    w.frame();
    EXPECT_EQ(take().size(), 2u);
    runner.setActive(false);
    // A step must run while the runner is off, so that the old contact ends before the runner is
    // switched on again.
    w.frame();
    runner.setActive(true);
    w.frame();
    EXPECT_EQ(take().size(), 2u) << "a reactivated collider starts afresh";
    // Here the object stays active and its collider alone is switched off and on, with the same
    // result.
    runner.getComponent<Collider>()->setEnabled(false);
    w.frame();
    runner.getComponent<Collider>()->setEnabled(true);
    w.frame();
    EXPECT_EQ(take().size(), 2u);
}

TEST_F(Contacts, CallbacksMayDestroyAndDeactivate) {
    // The obstacle kills every leader it touches: deactivates it at once, destroys it at the end
    // of the frame. Later calls of the same step skip what the earlier ones turned off.
    auto& obstacle = triggerBox("obstacle", {0, 0, 0}, Vec3(4));
    // Runs in the middle of the step's calls: it switches the leader off, asks for its removal and
    // creates a new object, so the set of objects changes while calls are still being made.
    obstacle.getComponent<Recorder>()->onTrigger = [this](Collider& other) {
        other.object().setActive(false);
        w.world.destroy(other.object());
        w.world.createObject("debris");
    };
    // At x 0, 0.5 and 1 all three are inside the obstacle, which reaches 2 to each side, so their
    // contacts begin in the same step.
    for (int i = 0; i < 3; ++i) kinematicCapsule(("leader" + std::to_string(i)).c_str(), {i * 0.5f, 0, 0});
    w.frame();
    Log log = take();
    // Switching off one leader must not cost the obstacle its calls for the other two.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& s) { return s.starts_with("obstacle<"); }), 3);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& s) { return s.starts_with("leader"); }), 0)
        << "a leader turned off by the obstacle hears nothing";
    w.runFor(0.1f);
    EXPECT_TRUE(take().empty());
    // The removed leaders must not leave contacts behind.
    EXPECT_EQ(w.physics.contactCount(), 0u);
}

TEST_F(Contacts, ReusedSlotNeverInheritsAContact) {
    triggerBox("gate", {0, 0, 0});
    auto& first = w.object("first", {0, 0, 0});
    w.world.addComponent<SphereCollider>(first);
    w.frame();
    EXPECT_EQ(take(), (Log{"gate<first"}));
    w.world.destroy(first);
    w.frame();   // removed at the end of this frame
    // Created after the first object is gone and at the same place, so it may be given what the
    // first one used. If it took over the old contact as well, that contact would seem to go on
    // and no begin would be logged.
    auto& second = w.object("second", {0, 0, 0});
    w.world.addComponent<SphereCollider>(second);
    w.frame();
    EXPECT_EQ(take(), (Log{"gate<second"}));
}

TEST_F(Contacts, SolidBodyRestingOnTheGroundCollidesOnce) {
    auto& ground = w.object("ground", {0, -0.5f, 0});
    // One unit high with its centre at -0.5, so the top of the ground is at y = 0.
    w.world.addComponent<BoxCollider>(ground).size = {20, 1, 20};
    w.world.addComponent<Recorder>(ground);
    auto& ball = w.object("ball", {0, 1, 0});
    w.world.addComponent<Rigidbody>(ball);
    w.world.addComponent<SphereCollider>(ball).radius = 0.5f;
    w.world.addComponent<Recorder>(ball);
    // The ball falls half a unit and then rests for the remainder of the two seconds, during which
    // no further begin may be logged.
    w.runFor(2);
    Log log = take();
    // Neither collider is a trigger, so both sides get the collision call, written with a bar.
    EXPECT_EQ(log, (Log{"ground|ball", "ball|ground"}));
    // The resting height is the ball's radius above the ground's top.
    EXPECT_NEAR(ball.position().y, 0.5f, 0.05f);
}

TEST_F(Contacts, DynamicBodiesFallAndHonourLocksAndVelocityChanges) {
    auto& free = w.object("free", {0, 10, 0});
    auto& freeBody = w.world.addComponent<Rigidbody>(free);
    w.world.addComponent<SphereCollider>(free);
    auto& locked = w.object("locked", {5, 10, 0});
    auto& lockedBody = w.world.addComponent<Rigidbody>(locked);
    lockedBody.lockAll();
    w.world.addComponent<SphereCollider>(locked);
    auto& floating = w.object("floating", {-5, 10, 0});
    auto& floatingBody = w.world.addComponent<Rigidbody>(floating);
    floatingBody.useGravity = false;
    // 1 unit a second for one second takes it from x = -5 to -4, and without gravity its height
    // stays exactly 10.
    floatingBody.addVelocityChange({1, 0, 0});
    w.runFor(1);
    // Free fall for one second covers half of 9.81, about 4.9 units; the tolerance allows for the
    // fall being computed in steps.
    EXPECT_NEAR(free.position().y, 10 - 0.5f * 9.81f, 0.25f);
    EXPECT_NEAR(freeBody.velocity().y, -9.81f, 0.2f);
    // Compared exactly: a fully locked body must not drift at all under gravity.
    EXPECT_EQ(locked.position(), Vec3(5, 10, 0));
    EXPECT_NEAR(floating.position().x, -4, 0.05f);
    EXPECT_FLOAT_EQ(floating.position().y, 10);
    EXPECT_EQ(w.physics.gravity(), Vec3(0, -9.81f, 0));

    // The fall has built up about 9.81 units a second; without clearing it the body would go on
    // falling at that speed from its new place.
    freeBody.setVelocity({0, 0, 0});
    freeBody.setPosition({0, 20, 0});   // placement of a dynamic body
    w.frame();
    EXPECT_NEAR(free.position().y, 20, 0.01f);
}

// The broadphase sweeps along the axis the scene spreads along and bins a body's members across
// its two widest axes, so the same scene turned to lie along x, y or z finds the same contacts
// (each one a pair of spheres within the gap) for about the same work.
TEST_F(Contacts, ASceneFindsTheSameContactsForTheSameWorkWhicheverWayItLies) {
    // A wall of 8 x 8 members in the plane of the first two axes, and a row of triggers along
    // the third, through and past it.
    struct Sphere {
        Vec3 at;
        float radius;
    };
    std::vector<Sphere> members, triggers;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) members.push_back({{float(i), float(j), 0}, 0.3f});
    for (int k = 0; k < 40; ++k) triggers.push_back({{0.45f * (k % 17), 0.7f * (k % 11), 0.3f * (k - 20)}, 0.6f});
    const int ways[][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};   // where each of the layout's axes goes
    std::vector<std::vector<bool>> found;
    std::vector<ContactWork> work;
    for (const auto& way : ways) {
        PhysicsTestWorld world;
        auto place = [&](Vec3 p) {
            Vec3 out;
            for (int a = 0; a < 3; ++a) out[way[a]] = p[a];
            return out;
        };
        auto& wall = world.object("wall", {0, 0, 0});
        world.world.addComponent<Rigidbody>(wall).isKinematic = true;
        std::vector<SphereCollider*> memberColliders, triggerColliders;
        for (const Sphere& m : members) {
            auto& c = world.world.addComponent<SphereCollider>(world.object("member", place(m.at), &wall));
            c.radius = m.radius;
            memberColliders.push_back(&c);
        }
        for (const Sphere& t : triggers) {
            auto& c = world.world.addComponent<SphereCollider>(world.object("trigger", place(t.at)));
            c.radius = t.radius;
            c.isTrigger = true;
            triggerColliders.push_back(&c);
        }
        world.frame();
        std::vector<bool> touching;
        for (auto* t : triggerColliders)
            for (auto* m : memberColliders) touching.push_back(world.physics.touching(*t, *m));
        found.push_back(touching);
        work.push_back(world.physics.contactWork());
    }
    std::vector<bool> expected;
    for (const Sphere& t : triggers)
        for (const Sphere& m : members) {
            const float gap = glm::length(t.at - m.at) - t.radius - m.radius;
            ASSERT_GT(std::abs(gap - kContactDistance), 1e-3f) << "a pair on the edge of the gap";
            expected.push_back(gap <= kContactDistance);
        }
    ASSERT_GE(std::count(expected.begin(), expected.end(), true), 8);
    for (std::size_t w = 0; w < found.size(); ++w) {
        SCOPED_TRACE("layout turned " + std::to_string(w));
        EXPECT_EQ(found[w], expected);
        // Swept along a fixed axis, a row of triggers lying across it meets many more of its
        // neighbours; binned over fixed axes, a wall that stands up is binned in columns.
        EXPECT_EQ(work[w].proxyPairs, work[0].proxyPairs);
        EXPECT_EQ(work[w].shapePairs, work[0].shapePairs);
        EXPECT_LE(work[w].proxyPairs, 6 * triggers.size());
        EXPECT_LE(work[w].shapePairs, 2 * triggers.size());
    }
}

}   // namespace
