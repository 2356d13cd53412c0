// tests/shell/hint_test.cpp - the hint shown once: when it shows, how long it stays, and that the
// store remembers it.
#include <gtest/gtest.h>

#include "platform/scene/world.h"
#include "platform/ui/widgets.h"
#include "shell/first_time_hint.h"
#include "shell/progress_keys.h"
#include "support/test_engine.h"

using namespace platform;
using shell::FirstTimeHint;

namespace {

struct HintRig : TestEngine {
    FirstTimeHint* hint = nullptr;
    SceneObject* shown = nullptr;
    HintRig(std::vector<std::pair<std::string_view, int>> stored, bool onCall, int minimumDiamonds) {
        store->setMany(stored);
        start(std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/shell/scenes/build.json");
        EXPECT_TRUE(runUntil([&] { return activeBuildIndex() == 1; }, 3));
        World& world = engine->world();
        SceneObject& o = world.createObject("WallsHint");
        shown = &world.createObject("Shown", &o);
        world.addComponent<ui::Text>(*shown).text = "WALLS STOP YOU: STEER AROUND THEM";
        shown->setActive(false);
        hint = &world.addComponent<FirstTimeHint>(o);
        hint->mechanic = "walls";
        hint->shown = shown;
        hint->delay = 0.5f;
        hint->seconds = 2;
        hint->onCall = onCall;
        hint->minimumDiamonds = minimumDiamonds;
    }
    void press(Vec2 at = {270, 480}) {
        input->next.pointerDown(at);
        input->next.pointerUp(at);
        frame();
    }
};

}   // namespace

// Shown after its delay, on the start screen for as long as the player waits, then for `seconds`
// after the first press (in the level, not in the shop over it); remembered from the moment it shows.
TEST(FirstTimeHint, ShowsOnceAndStaysUntilAfterTheFirstPress) {
    HintRig r({}, false, 0);
    r.runFor(0.3f);
    EXPECT_FALSE(r.shown->activeSelf());
    EXPECT_EQ(r.key("HINTwalls"), 0);
    r.runFor(0.4f);
    EXPECT_TRUE(r.shown->activeSelf());
    EXPECT_EQ(r.key("HINTwalls"), 1);
    r.runFor(5);   // the player reads, and waits
    EXPECT_TRUE(r.shown->activeSelf());
    // Presses in the shop, a panel over the level, begin nothing.
    SceneObject& shop = *World::current().findByPath("commonLevel/Shop/ShopPanel");
    shop.setActive(true);
    r.press();
    r.runFor(3);
    shop.setActive(false);
    r.frame();
    EXPECT_TRUE(r.shown->activeSelf());
    r.press();
    r.runFor(1.8f);
    EXPECT_TRUE(r.shown->activeSelf());
    r.runFor(0.4f);
    EXPECT_FALSE(r.shown->activeSelf());
    r.press();
    r.runFor(3);
    EXPECT_FALSE(r.shown->activeSelf());   // once per level
}

// A hint already seen, one waiting for a wallet that holds too few diamonds, and one waiting for
// its call, stay hidden; the waiting ones are not remembered as seen.
TEST(FirstTimeHint, StaysHiddenWhenSeenPoorOrNotCalledYet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, int>> stored;
        bool onCall;
        int minimumDiamonds;
        int remembered;
    };
    const Case kCases[] = {{"seen before", {{"HINTwalls", 1}}, false, 0, 1},
                           {"too few diamonds", {{shell::keys::kDiamonds, 24}}, false, 25, 0},
                           {"waiting for its call", {}, true, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HintRig r(c.stored, c.onCall, c.minimumDiamonds);
        r.runFor(3);
        EXPECT_FALSE(r.shown->activeSelf());
        EXPECT_EQ(r.key("HINTwalls"), c.remembered);
        if (c.onCall) {
            r.hint->showTheHint();
            r.runFor(0.6f);
            EXPECT_TRUE(r.shown->activeSelf());
        }
    }
}
