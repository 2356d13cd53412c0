// The stair at the end of the meter road, the diamonds on it, and the reward they make.
#include <gtest/gtest.h>

#include "endings/ending_diamond.h"
#include "endings/the_ending_stair.h"
#include "meter/meter_rig.h"
#include "shell/diamond_reward_system.h"
#include "shell/progress_keys.h"

using namespace platform;
using endings::EndingDiamond;
using endings::EndOfStair;
using endings::TheEndingStair;
using shell::DiamondRewardSystem;

namespace {

struct Stair : MeterRig {
    Stair() {
        frame();
        state->onStartingPlaying();
    }
    // A solid step across the road at `z`, low enough for the runner's capsule to touch.
    TheEndingStair& step(float z, int amount) {
        SceneObject& o = world->createObject("Step" + std::to_string(amount));
        o.setPosition({0, 0, z});
        world->addComponent<BoxCollider>(o).size = {6, 0.2f, 1};
        auto& s = world->addComponent<TheEndingStair>(o);
        s.amount = amount;
        return s;
    }
    DiamondRewardSystem& reward() const { return *DiamondRewardSystem::instance; }
};

TEST(TheEndingStair, TheLastStepReachedSetsTheMultiplierOnce) {
    Stair s;
    auto& five = s.step(3, 5);
    auto& three = s.step(6, 3);
    SceneObject& confetti = s.world->createObject("Confetti", &three.object());
    confetti.setActive(false);
    three.allConfettis.emplace_back(&confetti);
    Ref<SceneObject> confettiRef = &confetti;
    EXPECT_EQ(three.labelText(), "X3");
    s.runUntil([&] { return five.hasActivated; }, 3);
    EXPECT_EQ(s.reward().multiplyer, 5);
    s.runUntil([&] { return three.hasActivated; }, 3);
    EXPECT_EQ(s.reward().multiplyer, 3);   // the last reached, not the largest
    EXPECT_TRUE(confetti.activeSelf());
    s.runFor(3.1f);
    EXPECT_FALSE(confettiRef);
    five.onCollisionEnter(*std::make_unique<Collision>(Collision{s.character->getComponent<Collider>()}));
    EXPECT_EQ(s.reward().multiplyer, 3);
}

// A zone wins for a meter at or below its threshold; above it, the zone stays silent for good.
TEST(EndOfStair, WinsWhenTheThresholdIsAtLeastTheMeter) {
    struct Case {
        float meter;
        bool wins;
    };
    for (const Case& c : {Case{60, true}, Case{60.5f, false}}) {
        SCOPED_TRACE(c.meter);
        Stair s;
        s.state->toValue = c.meter;
        auto& zone = s.triggerWith<EndOfStair>({0, 1, 3}, {6, 2, 0.5f});
        zone.amount = 60;
        s.runUntil([&] { return zone.hasChecked; }, 3);
        s.frame();
        EXPECT_EQ(s.state->hasWon, c.wins);
        EXPECT_EQ(s.loop().hasWon, c.wins);
        if (!c.wins) {
            s.state->toValue = 10;   // checked once: a later touch does nothing
            zone.onTriggerEnter(*s.character->getComponent<Collider>());
            EXPECT_FALSE(s.state->hasWon);
        }
    }
}

TEST(EndingDiamond, CountsOnceForTheRunnerAndVanishesUncountedAgainstAnotherDiamond) {
    Stair s;
    s.reward().setTheMultiplierFactor(5);
    auto& diamond = s.triggerWith<EndingDiamond>({0, 1, 3});
    SceneObject& fx = s.world->createObject("Sparkle", &diamond.object());
    fx.setActive(false);
    diamond.fxToSpawn = &fx;
    Ref<SceneObject> diamondRef = &diamond.object();
    Ref<SceneObject> fxRef = &fx;
    s.runUntil([&] { return !diamondRef; }, 3);
    EXPECT_EQ(s.reward().diamonds, 1);
    EXPECT_EQ(s.reward().returnTheDiamonds(), 5);
    EXPECT_EQ(s.world->findByPath("commonLevel/WinPanel/RewardPanel/RewardLabel")->getComponent<ui::Text>()->text,
              "+5");
    ASSERT_TRUE(fxRef);
    EXPECT_TRUE(fxRef->activeSelf());
    s.runFor(2.1f);
    EXPECT_FALSE(fxRef);

    auto& a = s.triggerWith<EndingDiamond>({20, 1, 0});
    auto& b = s.triggerWith<EndingDiamond>({20, 1, 0.5f});
    s.frame();
    s.frame();
    // Both hear their contact, both vanish, neither counts.
    EXPECT_FALSE(a.object().activeSelf());
    EXPECT_FALSE(b.object().activeSelf());
    EXPECT_TRUE(a.hasPicked && b.hasPicked);
    EXPECT_EQ(s.reward().diamonds, 1);
}

// The win panel says what the win button pays, whether the last step was reached after the last
// pick-up (the label must follow the multiplier) or before it.
TEST(Reward, TheWinPanelShowsWhatTheWinButtonPays) {
    struct Case {
        const char* name;
        float diamondsAt, stepAt;
    };
    for (const Case& c : {Case{"step after the pick-ups", 2, 9}, Case{"step before the pick-ups", 5, 2}}) {
        SCOPED_TRACE(c.name);
        Stair s;
        s.step(c.stepAt, 4);
        s.triggerWith<EndingDiamond>({0, 1, c.diamondsAt});
        s.triggerWith<EndingDiamond>({0, 1, c.diamondsAt + 2.5f});
        ASSERT_TRUE(s.runUntil([&] { return s.reward().diamonds == 2 && s.reward().multiplyer == 4; }, 5));
        const std::string& label =
            s.world->findByPath("commonLevel/WinPanel/RewardPanel/RewardLabel")->getComponent<ui::Text>()->text;
        EXPECT_EQ(label, "+8");
        s.loop().onWinningGame();
        s.runFor(2.1f);
        ASSERT_TRUE(s.click("commonLevel/WinPanel/NextButton"));
        s.runFor(2.5f);
        EXPECT_EQ(s.key(shell::keys::kDiamonds), 8);
    }
}

}   // namespace
