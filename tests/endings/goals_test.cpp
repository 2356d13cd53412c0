// The greens goal (counter, label, banner) and the move budget with its warning.
#include <gtest/gtest.h>

#include "endings/collectible.h"
#include "endings/danger_effect.h"
#include "endings/greens_counter.h"
#include "endings/moves_ui_manager.h"
#include "endings/win_lose_condition.h"
#include "meter/meter_rig.h"

using namespace platform;
using endings::Collectible;
using endings::WinLoseCondition;

namespace {

// A meter rig with the banner and the greens label added, already playing when the constructor
// returns. The frame runs before play starts, so the added components have had one frame by then.
struct Goals : MeterRig {
    WinLoseCondition* banner = nullptr;
    ui::Text* counterLabel = nullptr;
    explicit Goals(std::vector<road::SplinePoint> road = straightRoad(20, 2)) : MeterRig(std::move(road)) {
        // The banner first, so the label reads the goal when it is created.
        banner = &world->addComponent<WinLoseCondition>(world->createObject("Banner"));
        // The counter is handed no label, so the Text is put on the same object before it.
        SceneObject& counter = world->createObject("Greens");
        counterLabel = &world->addComponent<ui::Text>(counter);
        world->addComponent<endings::GreensCounter>(counter);
        frame();
        state->onStartingPlaying();
    }
};

// "n/goal", with the goal the game declares.
std::string counted(int greens) { return std::to_string(greens) + "/" + std::to_string(WinLoseCondition::greensGoal); }

TEST(Greens, CountsGreensTakenByThePlayerAndShowsTheGoal) {
    Goals g;
    EXPECT_EQ(g.counterLabel->text, counted(0));
    // One green lies on the runner's path. The other is 15 to the side with a plain collider on
    // top of it, so it is touched, but not by the player.
    auto& green = g.triggerWith<Collectible>({0, 1, 4});
    auto& stray = g.triggerWith<Collectible>({15, 1, 0});
    SceneObject& prop = g.world->createObject("Prop");
    prop.setPosition({15, 1, 0});
    g.world->addComponent<SphereCollider>(prop);
    g.runUntil([&] { return !green.object().activeSelf(); }, 3);
    g.frame();
    EXPECT_EQ(WinLoseCondition::greensCollected, 1);
    EXPECT_EQ(g.counterLabel->text, counted(1));
    EXPECT_TRUE(stray.object().activeSelf());
}

// Tests both sides of the limit: exactly the goal earns praise, one less asks for another try.
// Each case builds its own rig and expects the count to start from zero again.
TEST(Greens, TheBannerAtTheRoadsEndPraisesTheGoalOrAsksForAnotherTry) {
    struct Case {
        int greens;
        std::string text;
    };
    const int goal = WinLoseCondition::greensGoal;
    const Case cases[] = {{goal, "!! SUCH A BADASS !!"},
                          {goal - 1, "Not enough greens:\n" + counted(goal - 1) + "\n\nTry again..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greens);
        // A short road, so the runner reaches its end within the limit of 3 below.
        Goals g(MeterRig::straightRoad(2, 1));
        // Raises the pick-up event directly, with no greens placed on the road. The label has to
        // follow at once, as no frame runs before it is checked, while the banner stays empty
        // until the road's end.
        for (int i = 0; i < c.greens; ++i) Collectible::OnGreenCollected.invoke();
        EXPECT_EQ(g.counterLabel->text, counted(c.greens));
        EXPECT_EQ(g.banner->bannerText, "");
        g.runUntil([&] { return g.traverse->atTheLastSplinePoint; }, 3);
        EXPECT_EQ(g.banner->bannerText, c.text);
        // The banner decides nothing; the road's end itself ends the run as a win (no zone was met).
        EXPECT_TRUE(g.loop().hasWon);
        EXPECT_FALSE(g.loop().hasLost);
    }
}

// The move budget and the danger overlay on separate objects. Unlike Goals, it does not call
// onStartingPlaying. The text starts inactive, so a test that finds it active knows the effect
// switched it on.
struct Moves : MeterRig {
    endings::MovesUiManager* moves = nullptr;
    endings::DangerEffect* danger = nullptr;
    ui::Image* overlay = nullptr;
    SceneObject* text = nullptr;
    Moves() {
        SceneObject& o = world->createObject("Moves");
        moves = &world->addComponent<endings::MovesUiManager>(o);
        SceneObject& d = world->createObject("Danger");
        overlay = &world->addComponent<ui::Image>(d);
        danger = &world->addComponent<endings::DangerEffect>(d);
        text = &world->createObject("OutOfMoves");
        text->setActive(false);
        danger->textOutOFMoves = text;
        frame();
    }
};

// Each block has its own rig, so no countdown carries over into the next.
TEST(MovesUiManager, LosesTwoSecondsAfterTheLastMoveUnlessMovesAreGranted) {
    {
        Moves m;
        m.moves->increaseTheMovesCount(5);
        m.moves->increaseTheMovesCount(3);
        EXPECT_EQ(m.moves->returnTheAvailableMoves(), 3);   // replaces, does not add
    }
    {
        Moves m;
        m.moves->increaseTheMovesCount(1);
        m.moves->decreaseTheMoves();
        EXPECT_EQ(m.moves->availableMoves, 0);
        // Brackets the 2 s delay: not lost at 1.9 s, lost by 2.1 s.
        m.runFor(1.9f);
        EXPECT_FALSE(m.loop().hasLost);
        m.runFor(0.2f);
        EXPECT_TRUE(m.loop().hasLost);
    }
    {
        Moves m;
        m.moves->increaseTheMovesCount(1);
        m.moves->decreaseTheMoves();
        // The effect is started by hand here, so that the grant below has something to stop.
        m.danger->startingTheEffect(4);
        m.runFor(1);
        // Granted 1 s into the countdown. This ends the effect, hides the text and calls off the
        // loss: 3 s after the last move, the run is still not lost.
        m.moves->increaseTheMovesCount(2);
        EXPECT_FALSE(m.danger->canFill);
        EXPECT_FALSE(m.text->activeSelf());
        m.runFor(2);
        EXPECT_FALSE(m.loop().hasLost);
    }
    {
        Moves m;
        m.moves->decreaseTheMoves();   // none left: stays 0, lost 2 s later
        EXPECT_EQ(m.moves->availableMoves, 0);
        m.runFor(2.1f);
        EXPECT_TRUE(m.loop().hasLost);
    }
}

// The fill is elapsed time over duration: 2 s of 4 gives 0.5.
TEST(DangerEffect, FillsOverItsDurationAndIgnoresASecondStart) {
    Moves m;
    EXPECT_FALSE(m.overlay->enabled());
    m.danger->startingTheEffect(4);
    EXPECT_TRUE(m.overlay->enabled());
    EXPECT_TRUE(m.text->activeSelf());
    EXPECT_EQ(m.overlay->fillAmount(), 0);
    m.runFor(2);
    EXPECT_NEAR(m.overlay->fillAmount(), 0.5f, 0.01f);
    // Ignored while the first fill is running: the duration stays 4, not 1.
    m.danger->startingTheEffect(1);
    EXPECT_EQ(m.danger->timeToFill, 4);
    // 4.1 s in all, slightly past the duration, yet the fill is exactly 1, so it stops at full.
    m.runFor(2.1f);
    EXPECT_EQ(m.overlay->fillAmount(), 1);
    m.danger->stopTheEffect();
    EXPECT_FALSE(m.overlay->enabled());
    EXPECT_FALSE(m.text->activeSelf());
}

}   // namespace
