// tests/ui/widgets_test.cpp - layout in screen pixels, sliders and images, clicks and the
// pointer-over-widget test.
#include <gtest/gtest.h>

#include "platform/core/screen.h"
#include "platform/render/frame.h"
#include "platform/ui/widgets.h"
#include "support/test_types.h"
#include "support/test_world.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Checks the widget layer in a small test world: where rect() puts a widget in screen pixels, how
// sliders and images bound their values, and when a press and release become a click. The fixture
// sets the shared Screen size and adds a Canvas before a test hangs widgets under it. Screen is
// static state, so a test makes a new fixture when it needs another size. Clicks go from
// EventSystem::process through the button's stored call to a counting behaviour on the canvas
// object.
class Counter : public Behaviour {
public:
    int clicks = 0;
    template <class V> static void operations(V& v) { v("bump", &Counter::bump); }
    void bump(int by) { clicks += by; }
};
RUNNER_TEST_TYPE(Counter);

struct Ui : TestWorld {
    // world belongs to the base class, which is constructed before this member, so it can be used
    // here.
    SceneObject& canvas = world.createObject("Canvas");
    Ui(int width = 540, int height = 960) {
        Screen::width = width;
        Screen::height = height;
        world.addComponent<Canvas>(canvas);
    }
    // Without a parent the widget hangs under the canvas; pass another widget's object to test
    // nesting.
    template <class W> W& widget(const char* name, Vec2 anchor, Vec2 offset, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent ? parent : &canvas);
        W& w = world.addComponent<W>(o);
        w.anchor = anchor;
        w.offset = offset;
        w.size = size;
        return w;
    }
};

}   // namespace

TEST(Layout, PlacesWidgetsInTheirParentAndScalesWithTheScreenWidth) {
    struct Case {
        int screenWidth;
        Vec2 anchor, offset, size;
        Rect expected;
    };
    // The offset places the widget's centre relative to the anchor point: anchor 0, offset 60 and
    // width 100 give x = 60 - 50 = 10. In the 1080 case offset and size double: 540 - 200 / 2 =
    // 440 and 40 * 2 - 100 / 2 = 30.
    const Case kCases[] = {
        {540, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455, 100, 50}},
        {540, {0, 0}, {60, 30}, {100, 50}, {10, 5, 100, 50}},
        {540, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 540, 960}},   // stretched
        {540, {0.5f, 0.5f}, {0, 0}, {-20, 0}, {20, 0, 500, 960}},   // stretched with a margin
        {1080, {0.5f, 0}, {0, 40}, {100, 50}, {440, 30, 200, 100}},   // twice as wide: twice the pixels
    };
    for (const Case& c : kCases) {
        Ui ui(c.screenWidth, 960);
        Rect r = ui.widget<Widget>("w", c.anchor, c.offset, c.size).rect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
    // Sets the width back to 540 after the 1080 case, so the numbers below are at scale 1.
    Ui ui;
    Widget& panel = ui.widget<Widget>("panel", {0, 0}, {100, 100}, {200, 200});
    Widget& child = ui.widget<Widget>("child", {1, 1}, {0, 0}, {20, 20}, &panel.object());
    EXPECT_FLOAT_EQ(child.rect().x, 190);   // the panel's bottom right corner
    child.object().setLocalPosition({10, 10, 0});   // game code moves it: y up
    EXPECT_FLOAT_EQ(child.rect().x, 200);
    EXPECT_FLOAT_EQ(child.rect().y, 180);
}

TEST(Slider, ClampsAndReportsOnlyRealChanges) {
    Ui ui;
    Slider& s = ui.widget<Slider>("s", {0.5f, 0.5f}, {0, 0}, {300, 20});
    s.minValue = 0;
    s.maxValue = 100;
    std::vector<float> heard;
    s.onValueChanged.subscribe(nullptr, [&](float v) { heard.push_back(v); });
    // 140 is held to 100 and -5 to 0, so the 100 and 0 that follow change nothing and are not
    // reported, like the second 50.
    for (float v : {50.0f, 50.0f, 140.0f, 100.0f, -5.0f, 0.0f, 30.0f}) s.setValue(v);
    EXPECT_EQ(heard, (std::vector<float>{50, 100, 0, 30}));
    Image& img = ui.widget<Image>("i", {0.5f, 0.5f}, {0, 0}, {10, 10});
    img.setFillAmount(1.7f);
    EXPECT_EQ(img.fillAmount(), 1.0f);
    img.setFillAmount(-0.2f);
    EXPECT_EQ(img.fillAmount(), 0.0f);
}

TEST(Button, ClicksOnPressAndReleaseOverItAndNotThroughHiddenPanels) {
    Ui ui;
    Counter& counter = ui.world.addComponent<Counter>(ui.canvas);
    Button& b = ui.widget<Button>("b", {0.5f, 0.5f}, {0, 0}, {200, 100});
    b.onClick.calls.push_back({Ref<SceneObject>(ui.canvas), "Counter", "bump", Json::array({2})});
    EventSystem events;
    auto mouse = [&](bool pressed, bool released, Vec2 at) {
        InputState in;
        in.pointerPressed = pressed;
        in.pointerReleased = released;
        in.pointerHeld = pressed && !released;
        in.pointer = at;
        events.process(in);
    };
    const Vec2 inside{270, 480}, outside{20, 20};
    mouse(true, true, inside);   // pressed and released in one frame
    EXPECT_EQ(counter.clicks, 2);
    mouse(true, false, inside);
    mouse(false, true, outside);   // dragged off before release
    EXPECT_EQ(counter.clicks, 2);
    EXPECT_TRUE(EventSystem::isPointerOverWidget(inside));
    EXPECT_FALSE(EventSystem::isPointerOverWidget(outside));
    b.object().setActive(false);
    mouse(true, true, inside);
    EXPECT_EQ(counter.clicks, 2);
    EXPECT_FALSE(EventSystem::isPointerOverWidget(inside));
    b.object().setActive(true);
    // A surface that starts something clicks as the finger lands, once, and not again on the release.
    b.clickOnPress = true;
    mouse(true, false, inside);
    EXPECT_EQ(counter.clicks, 4);
    mouse(false, true, inside);
    EXPECT_EQ(counter.clicks, 4);
    b.clickOnPress = false;
    // A panel drawn over the button takes the press (a shop over a level's start surface); a
    // label over it takes nothing.
    ui.widget<Text>("label", {0.5f, 0.5f}, {0, 0}, {50, 50});
    mouse(true, true, inside);
    EXPECT_EQ(counter.clicks, 6);
    Image& panel = ui.widget<Image>("panel", {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel.raycastTarget = true;
    mouse(true, true, inside);
    EXPECT_EQ(counter.clicks, 6);
    panel.object().setActive(false);
    ui.world.destroy(counter);   // a removed target is skipped
    ui.frame();
    mouse(true, true, inside);
    EXPECT_EQ(counter.clicks, 6);   // the object holds the removed behaviour until it goes itself
}

// A modal panel shown on a canvas hides the canvases of a lower sort order (drawn and pointer
// alike) and leaves its own canvas and those above it as they are.
TEST(Modal, APanelShownAloneHidesTheCanvasesBelowIt) {
    Ui ui;   // its canvas has sort order 0: the level's
    SceneObject& shellCanvas = ui.world.createObject("Shell");
    ui.world.addComponent<Canvas>(shellCanvas).sortOrder = 10;
    Text& levelText = ui.widget<Text>("NoMovesLeft", {0.5f, 0.3f}, {0, 0}, {300, 60});
    levelText.text = "NO MOVES LEFT!";
    levelText.raycastTarget = true;
    Text& wallet = ui.widget<Text>("Wallet", {1, 0}, {-80, 70}, {100, 50}, &shellCanvas);
    wallet.text = "30";
    Image& panel = ui.widget<Image>("DeathPanel", {0.5f, 0.5f}, {0, 0}, {0, 0}, &shellCanvas);
    Text& title = ui.widget<Text>("Title", {0.5f, 0.3f}, {0, 0}, {500, 90}, &panel.object());
    title.text = "LEVEL FAILED";
    panel.modal = true;
    auto drawn = [] {
        std::vector<render::UiDraw> draws;
        collectDraws(draws);
        std::vector<std::string> texts;
        for (const render::UiDraw& d : draws)
            if (d.kind == render::UiKind::Text) texts.push_back(d.text);
        return texts;
    };
    panel.object().setActive(false);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"NO MOVES LEFT!", "30"}));
    EXPECT_TRUE(EventSystem::isPointerOverWidget(levelText.rect().centre()));
    panel.object().setActive(true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"30", "LEVEL FAILED"}));
    EXPECT_FALSE(EventSystem::isPointerOverWidget(levelText.rect().centre()));
}

// Every finger presses on its own: a second finger taps a button while the first is held
// elsewhere, the first finger (which also drives the pointer) clicks once, not twice, and a
// finger lifted off the button clicks nothing.
TEST(Button, AnyFingerPressesItWhileAnotherIsDown) {
    Ui ui;
    Counter& counter = ui.world.addComponent<Counter>(ui.canvas);
    Button& b = ui.widget<Button>("b", {0.5f, 0.5f}, {0, 0}, {200, 100});
    b.onClick.calls.push_back({Ref<SceneObject>(ui.canvas), "Counter", "bump", Json::array({1})});
    EventSystem events;
    const Vec2 inside{270, 480}, road{270, 800};
    auto frame = [&](std::vector<Touch> touches, bool pressed = false, bool released = false) {
        InputState in;
        in.pointerFromTouch = true;
        in.pointerPressed = pressed;
        in.pointerReleased = released;
        in.pointer = touches.empty() ? road : touches.front().position;
        in.touches = std::move(touches);
        events.process(in);
    };
    using P = TouchPhase;
    frame({{0, road, P::Began}}, true);   // the finger that ran the level, still down
    frame({{0, road, P::Stationary}, {1, inside, P::Began}});
    frame({{0, road, P::Stationary}, {1, inside, P::Ended}});
    EXPECT_EQ(counter.clicks, 1);
    frame({{0, road, P::Ended}}, false, true);
    frame({{0, inside, P::Began}}, true);   // the first finger on the button: one click
    frame({{0, inside, P::Ended}}, false, true);
    EXPECT_EQ(counter.clicks, 2);
    frame({{2, inside, P::Began}});
    frame({{2, road, P::Moved}});
    frame({{2, road, P::Ended}});   // slid off before the lift
    EXPECT_EQ(counter.clicks, 2);
}
