// tests/anim/animator_test.cpp - states entered at once, the bool switch table, every named clip.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "characters/character.h"
#include "platform/anim/animator.h"
#include "platform/core/trace.h"
#include "support/test_world.h"

using namespace platform;

namespace {
// Tests the animator, the clip poses it names and the two-bone arm solver. The animator tests
// build a fresh Rig, a small world with one object whose animator has its switch rows and initial
// state filled in before it becomes active, then drive it with play, setBool and elapsed time and
// read back the state name and clock. The clip and solver tests call the characters functions
// directly, with no world.
struct Rig : TestWorld {
    // Must stay declared above animator: members initialise in declaration order, and make()
    // already uses this object while animator is being bound.
    SceneObject& object = world.createObject("Runner");
    Animator& animator;
    explicit Rig(std::vector<std::string> switches = {"Walking:Idle:Walking"}, std::string initial = "Idle")
        : animator(make(std::move(switches), std::move(initial))) {}
    Animator& make(std::vector<std::string> switches, std::string initial) {
        object.setActive(false);   // fields are set before the animator wakes, as a scene file does
        Animator& a = world.addComponent<Animator>(object);
        a.switches = std::move(switches);
        a.initialState = std::move(initial);
        object.setActive(true);
        return a;
    }
};
}   // namespace

TEST(Animator, NothingPlayingReadsEmpty) {
    Rig rig({}, "");
    EXPECT_EQ(rig.animator.currentStateName(), "");
    EXPECT_FLOAT_EQ(rig.animator.stateTime(), 0);
    // A frame is run as well, because an update must not start a state by itself.
    rig.frame();
    EXPECT_EQ(rig.animator.currentStateName(), "");
}

TEST(Animator, PlayEntersAtOnceAndRestartsTheClip) {
    Rig rig;
    EXPECT_EQ(rig.animator.currentStateName(), "Idle");
    // Puts time on the Idle clock, so a play that kept the old clock would fail the zero check
    // below.
    rig.runFor(0.5f);
    rig.animator.play("Running");
    EXPECT_EQ(rig.animator.currentStateName(), "Running");
    EXPECT_FLOAT_EQ(rig.animator.stateTime(), 0);
    rig.runFor(0.4f);
    EXPECT_NEAR(rig.animator.stateTime(), 0.4f, 1e-4f);
    rig.animator.play("Running");
    EXPECT_FLOAT_EQ(rig.animator.stateTime(), 0) << "playing the same state again restarts it";
}

TEST(Animator, BoolSwitchTable) {
    struct Case {
        const char* name;
        const char* startState;
        bool walking;
        const char* expected;
    };
    const Case kCases[] = {
        {"idle starts walking", "Idle", true, "Walking"},
        {"walking stops", "Walking", false, "Idle"},
        {"idle stays idle when told to stop", "Idle", false, "Idle"},
        {"a state outside the switch is left alone", "Running", true, "Running"},
        {"death is not interrupted by stopping", "Death", false, "Death"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps the state and the bool of one row out of the next.
        Rig rig;
        rig.animator.play(c.startState);
        // A row reads parameter:state when false:state when true. With Walking:Idle:Walking, false
        // moves Walking to Idle even though this rig never set the bool to true, while Death is
        // neither of the two states and stays.
        rig.animator.setBool("Walking", c.walking);
        EXPECT_EQ(rig.animator.currentStateName(), c.expected);
        // The value is stored even when no state change follows from it.
        EXPECT_EQ(rig.animator.getBool("Walking"), c.walking);
    }
}

TEST(Animator, MalformedSwitchesAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case kCases[] = {{"Walking", "form"},
                           {"Walking:Idle", "form"},
                           {"a:b:c:d", "form"},
                           {":Idle:Walking", "no parameter"},
                           {"Walking:Idle:Flying", "'Flying'"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Animator::BoolSwitch s;
        std::string error;
        EXPECT_FALSE(Animator::parseSwitch(c.text, s, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A bad row is skipped; the good one still works. Animators with the same list share its
    // parsing, yet each names the bad row itself.
    int refusals = 0;
    trace::setSink([&](std::string_view kind, nlohmann::json details) {
        // The kind is tested first, so message is read from log records only. The closing quote in
        // the search text keeps the good row, 'Walking:Idle:Walking', from matching.
        if (kind == "log" && details["message"].get<std::string>().find("'Walking:Idle'") != std::string::npos)
            ++refusals;
    });
    // Two animators with one bad row each give two refusals; a message issued only when the shared
    // list is first parsed would give one.
    for (int copy = 0; copy < 2; ++copy) {
        Rig rig({"Walking:Idle", "Walking:Idle:Walking"});
        rig.animator.setBool("Walking", true);
        EXPECT_EQ(rig.animator.currentStateName(), "Walking");
    }
    // The sink holds a reference to the local refusals, so it is removed before the test returns.
    trace::setSink({});
    EXPECT_EQ(refusals, 2);
}

TEST(Clips, EveryNamedStateHasItsOwnMovingPose) {
    const char* kStates[] = {"Running", "Death",  "Sitting", "Yes",    "No",     "Idle",
                             "Walking", "Normal", "Winner",  "Looser", "Victory"};
    auto elbowOf = [](const characters::CharacterPose& p) {
        return p[characters::Joint::ShoulderL] * glm::vec3(0, -1, 0);
    };
    for (const char* s : kStates) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(characters::isKnownState(s));
        characters::CharacterPose a = characters::pose(s, 0.1f), b = characters::pose(s, 0.3f);
        // Every clip moves (death falls, sitting sways its head), and none equals standing idle.
        bool moves = false, differsFromIdle = std::string(s) == "Idle";
        // Sampled at the same 0.1 s as pose a, so a difference comes from the clip and not from
        // the time.
        characters::CharacterPose idle = characters::pose("Idle", 0.1f);
        for (int j = 0; j < characters::kJointCount; ++j) {
            // The dot product of two unit quaternions is the cosine of half the angle between
            // them: below 0.99999 means a turn of more than about 0.5 degrees, and below 0.999
            // more than about 5.
            moves = moves || glm::dot(a.joints[j], b.joints[j]) < 0.99999f;
            differsFromIdle = differsFromIdle || glm::dot(a.joints[j], idle.joints[j]) < 0.999f;
        }
        // A clip may also move the body as a whole while its joints hold still.
        moves = moves || a.root != b.root || a.hipsOffset != b.hipsOffset;
        EXPECT_TRUE(moves);
        EXPECT_TRUE(differsFromIdle);
        (void)elbowOf;
    }
    EXPECT_FALSE(characters::isKnownState("Flying"));
    // Bad clip times pose as the start, never as NaN.
    characters::CharacterPose bad = characters::pose("Running", std::nanf(""));
    EXPECT_FALSE(std::isnan(bad.joints[0].w));
}

TEST(IkReach, TwoBoneElbowKeepsBothBoneLengths) {
    const glm::vec3 shoulder{0, 1.4f, 0}, pole{0, -1, -0.3f};
    struct Case {
        const char* name;
        glm::vec3 target;
    };
    const Case kCases[] = {
        {"in reach", {0.2f, 1.5f, 0.35f}}, {"out of reach", {0, 1.4f, 3}}, {"at the shoulder", shoulder}};
    // The bones reach 0.27 + 0.25 = 0.52. The first target is about 0.415 away, the second 3, and
    // the third 0, which gives no direction to aim along.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        glm::vec3 elbow = characters::solveTwoBoneElbow(shoulder, c.target, 0.27f, 0.25f, pole);
        EXPECT_NEAR(glm::length(elbow - shoulder), 0.27f, 1e-3f);
        // Only here can the forearm end on the target; in the other cases just the upper arm
        // length can hold.
        if (std::string(c.name) == "in reach") {
            EXPECT_NEAR(glm::length(c.target - elbow), 0.25f, 1e-3f);
        }
    }
}
