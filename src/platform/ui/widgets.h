// src/platform/ui/widgets.h - screen-space interface: canvases, text labels, images, sliders and
// buttons, laid out in window pixels (y down) and taking the pointer's clicks.
//
// A widget's rectangle is placed inside its parent widget's rectangle (or the screen's, under a
// Canvas): its centre sits at `anchor` (0..1 of the parent, from the top left) plus `offset`, and
// `size` gives its extent; a size component of 0 or less stretches to the parent's extent minus
// twice that amount. Offsets and sizes are in reference pixels of a 540-wide portrait screen and
// scale with the window's width, so a layout made for one phone fits every other. The object's
// local position moves the widget further (in reference pixels, y up, as game code and tweens move
// objects) and its scale scales it: a flying icon moves, a popup shrinks to nothing.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/event.h"
#include "platform/scene/fields.h"
#include "platform/services/input.h"

namespace platform::render {
struct UiDraw;
}

namespace platform::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;   // top-left corner and extent, window pixels
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vec2 centre() const { return {x + width / 2, y + height / 2}; }
};

enum class Align { Left, Center, Right };
constexpr std::array<std::string_view, 3> enumNames(Align) { return {"Left", "Center", "Right"}; }

// The root of a screen-space interface. Widgets under it are drawn in hierarchy order, later on top.
class Canvas : public Behaviour {
public:
    float referenceWidth = 540;   // layout pixels across the screen
    int sortOrder = 0;   // canvases with a higher order draw on top
    template <class V> void fields(V& v) {
        v("referenceWidth", referenceWidth);
        v("sortOrder", sortOrder);
    }
    float scale() const;   // window pixels per layout pixel
};

class Widget : public Behaviour {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 100};
    bool raycastTarget = false;   // takes the pointer: counts for the pointer-over-widget test
    // While shown, the canvases of a lower sort order are neither drawn nor take the pointer: a
    // panel that is read alone (the win, the loss, the shop), with no text of the level under it.
    bool modal = false;
    template <class V> void widgetFields(V& v) {
        v("anchor", anchor);
        v("offset", offset);
        v("size", size);
        v("raycastTarget", raycastTarget);
        v("modal", modal);
    }
    template <class V> void fields(V& v) { widgetFields(v); }
    Rect rect() const;   // window pixels, as laid out now
    bool visible() const;   // enabled, active, and under a canvas
    // Appends what this widget shows. Plain widgets show nothing: they only group and place.
    virtual void draw(std::vector<render::UiDraw>& out) const {}
};

class Text : public Widget {
public:
    std::string text;
    float fontSize = 36;
    Color color{1, 1, 1, 1};
    Align align = Align::Center;
    Color outlineColor{0, 0, 0, 0.6f};
    float outline = 2;
    template <class V> void fields(V& v) {
        widgetFields(v);
        v("text", text);
        v("fontSize", fontSize);
        v("color", color);
        v("align", align);
        v("outlineColor", outlineColor);
        v("outline", outline);
    }
    void setText(std::string value) { text = std::move(value); }
    void setColor(Color c) { color = c; }
    void draw(std::vector<render::UiDraw>& out) const override;
};

class Image : public Widget {
public:
    Color color{1, 1, 1, 1};
    std::string sprite;   // "" plain, "circle", "rhombus", or a texture in assets/sprites
    float cornerRadius = 0;
    bool dropShadow = false;
    bool fillFades = false;   // the fill amount eases the whole image in instead of wiping it from the left
    template <class V> void fields(V& v) {
        widgetFields(v);
        v("color", color);
        v("sprite", sprite);
        v("fillAmount", fillAmount_);
        v("cornerRadius", cornerRadius);
        v("dropShadow", dropShadow);
        v("fillFades", fillFades);
    }
    void setColor(Color c) { color = c; }
    void setSprite(std::string name) { sprite = std::move(name); }
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);   // clamped to 0..1
    void draw(std::vector<render::UiDraw>& out) const override;

private:
    float fillAmount_ = 1;
};

class Slider : public Widget {
public:
    float minValue = 0, maxValue = 1;
    Color trackColor{0, 0, 0, 0.35f};
    Color fillColor{0.3f, 0.85f, 0.35f, 1};
    Color handleColor{1, 1, 1, 1};
    bool handle = true;
    // When set, the filled part takes this image's colour, so code that colours the fill image
    // colours the bar.
    Ref<Image> fillImage;
    template <class V> void fields(V& v) {
        widgetFields(v);
        v("minValue", minValue);
        v("maxValue", maxValue);
        v("value", value_);
        v("trackColor", trackColor);
        v("fillColor", fillColor);
        v("handleColor", handleColor);
        v("handle", handle);
        v("fillImage", fillImage);
    }
    float value() const { return value_; }
    // Clamps to minValue..maxValue; fires onValueChanged only when the stored value changes.
    void setValue(float v);
    Event<float> onValueChanged;
    void draw(std::vector<render::UiDraw>& out) const override;

private:
    float value_ = 0;
};

// Calls its bound operations when the pointer is pressed and released over it.
class Button : public Widget {
public:
    Action onClick;
    bool interactable = true;
    bool clickOnPress = false;   // clicks as the finger lands (a surface that starts something), not on release
    Button() { raycastTarget = true; }
    template <class V> void fields(V& v) {
        widgetFields(v);
        v("onClick", onClick);
        v("interactable", interactable);
        v("clickOnPress", clickOnPress);
    }
    void click() const {
        if (interactable) onClick.invoke();
    }
};

// Routes the pointer to buttons and answers the pointer-over-widget test. One per engine.
class EventSystem {
public:
    // Called once a frame with this frame's input. The mouse and every finger press on their own
    // (any finger may press a button while another one is down): a press over a button arms it
    // for that finger, its release over the same button clicks it (both may happen in one frame).
    // A clickOnPress button clicks on the press. Only the topmost widget that takes the pointer
    // counts: a panel over a button shields it.
    void process(const InputState& input);
    static bool isPointerOverWidget(Vec2 point);
    static bool isModalShown();   // a modal widget is shown: what lies below it is out of reach
    static std::optional<Vec2> widgetCentre(std::string_view path);   // for scripted clicks

private:
    void press(int finger, bool pressed, bool released, Vec2 at);
    struct Armed {
        int finger;   // a touch's finger id, or kMouse
        Ref<Button> button;
    };
    static constexpr int kMouse = -1;
    std::vector<Armed> armed_;
};

// Every visible widget of every canvas, in draw order.
void collectDraws(std::vector<render::UiDraw>& out);

}   // namespace platform::ui
