// src/platform/ui/widgets.cpp
#include "platform/ui/widgets.h"

#include <algorithm>
#include <limits>

#include "platform/core/screen.h"
#include "platform/render/frame.h"
#include "platform/scene/world.h"

namespace platform::ui {

namespace {

// Lays widgets out in window pixels, turns them into draw records and turns pointer presses into
// button clicks. Widget::rect computes a rectangle on demand from the parent chain, the canvas
// scale and the object's transform, so drawing and hit testing work from the same layout. Drawing,
// the pointer tests and press all go through forEachVisible, which fixes one order and one modal
// rule for them. The state kept between frames for clicking is armed_, which remembers the button
// each finger went down on until its release.
Rect screenRect() { return {0, 0, float(Screen::width), float(Screen::height)}; }

const Canvas* canvasOf(const SceneObject& o) { return o.getComponentInParent<Canvas>(); }

float scaleOf(const SceneObject& o) {
    const Canvas* c = canvasOf(o);
    return c ? c->scale() : 1.0f;
}

// Center and any value outside the enum both end up centred.
render::TextAlign toRender(Align a) {
    switch (a) {
        case Align::Left:
            return render::TextAlign::Left;
        case Align::Right:
            return render::TextAlign::Right;
        default:
            return render::TextAlign::Center;
    }
}

}   // namespace

// A 1080-pixel window with a reference width of 540 gives 2. A reference width of zero or less
// falls back to 1 and avoids the division.
float Canvas::scale() const { return referenceWidth > 0 ? float(Screen::width) / referenceWidth : 1.0f; }

Rect Widget::rect() const {
    Rect parent = screenRect();
    // Only the direct parent is asked for a widget. If it has none, the whole screen is the frame,
    // even when a widget sits higher up.
    if (SceneObject* p = object().parent())
        if (const Widget* pw = p->getComponent<Widget>()) parent = pw->rect();
    const float s = scaleOf(object());
    const Vec3 scale = object().lossyScale();
    const Vec3 moved = object().localPosition();   // y up, as game code moves things
    // With s = 2 and a parent 1080 wide, a size of 100 gives 200 pixels, while -10 gives 1080 - 40
    // = 1040. The object's scale is applied after either case.
    const float w = (size.x > 0 ? size.x * s : parent.width + 2 * size.x * s) * scale.x;
    const float h = (size.y > 0 ? size.y * s : parent.height + 2 * size.y * s) * scale.y;
    const float cx = parent.x + anchor.x * parent.width + (offset.x + moved.x) * s;
    // Window y grows downward and the object's y upward, hence the minus: moving up 30 units at s
    // = 2 places the centre 60 pixels higher.
    const float cy = parent.y + anchor.y * parent.height + (offset.y - moved.y) * s;
    return {cx - w / 2, cy - h / 2, std::max(0.0f, w), std::max(0.0f, h)};
}

bool Widget::visible() const { return isActiveAndEnabled() && canvasOf(object()) != nullptr; }

void Text::draw(std::vector<render::UiDraw>& out) const {
    if (text.empty()) return;
    Rect r = rect();
    render::UiDraw d;
    d.kind = render::UiKind::Text;
    d.x = r.x;
    d.y = r.y;
    d.width = r.width;
    d.height = r.height;
    d.text = text;
    d.fontSize = fontSize * scaleOf(object());
    d.color = color;
    d.align = toRender(align);
    d.outlineColor = outlineColor;
    d.outline = outline * scaleOf(object());
    out.push_back(std::move(d));
}

void Image::setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

void Image::draw(std::vector<render::UiDraw>& out) const {
    Rect r = rect();
    render::UiDraw d;
    d.kind = render::UiKind::Image;
    d.x = r.x;
    d.y = r.y;
    d.width = r.width;
    d.height = r.height;
    d.color = color;
    d.cornerRadius = cornerRadius * scaleOf(object());
    d.dropShadow = dropShadow;
    d.fill = fillAmount_;
    if (fillFades) {
        const float t = fillAmount_;
        // An amount of 0.25 multiplies alpha by 0.0625 * 2.5, about 0.16. The fill is then set to
        // full so the image is not wiped as well.
        d.color.a *= t * t * (3 - 2 * t);   // smoothstep: starts and ends gently
        d.fill = 1;
    }
    if (sprite == "circle")
        d.sprite = render::UiSprite::Circle;
    else if (sprite == "rhombus")
        d.sprite = render::UiSprite::Rhombus;
    out.push_back(std::move(d));
}

// The bounds are ordered first because std::clamp needs low <= high. The value is stored before
// the event fires, so a listener reading value() sees the new one, and setting that same value
// again returns early.
void Slider::setValue(float v) {
    float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.invoke(value_);
}

void Slider::draw(std::vector<render::UiDraw>& out) const {
    Rect r = rect();
    render::UiDraw d;
    d.kind = render::UiKind::Slider;
    d.x = r.x;
    d.y = r.y;
    d.width = r.width;
    d.height = r.height;
    d.color = trackColor;
    d.fillColor = fillImage ? fillImage->color : fillColor;
    d.handleColor = handleColor;
    d.handle = handle;
    d.cornerRadius = r.height / 2;
    // For a range of 10 to 30, a value of 15 gives 0.25. An empty or reversed range gives 0
    // instead of dividing by zero or a negative span.
    d.value = maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
    out.push_back(std::move(d));
}

namespace {

// Visible widgets in draw order: canvases by sort order, then hierarchy order (depth first). A
// modal widget shown hides every canvas of a lower sort order.
template <class Fn> void forEachVisible(Fn&& fn) {
    std::vector<Canvas*> canvases;
    World::current().findAll(canvases);
    // Nested canvases draw with their outer canvas.
    std::erase_if(canvases, [](Canvas* c) {
        // The search starts at the parent so that a canvas does not find itself. A nested canvas
        // left in the list would have its widgets visited twice, as the outer walk reaches them
        // too.
        SceneObject* p = c->object().parent();
        return p && p->getComponentInParent<Canvas>();
    });
    // The stable sort keeps canvases of equal order in the sequence findAll gave them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    struct Shown {
        Widget* widget;
        int sortOrder;
    };
    std::vector<Shown> shown;
    // One buffer serves every level of the recursion. Each level must finish reading it before
    // descending, because the child's call clears it.
    std::vector<Widget*> widgets;
    int coveredBelow = std::numeric_limits<int>::min();
    auto walk = [&](auto& self, SceneObject& o, int sortOrder) -> void {
        if (!o.activeInHierarchy()) return;
        widgets.clear();
        o.getComponents(widgets);
        for (Widget* w : widgets)
            if (w->isActiveAndEnabled()) {
                shown.push_back({w, sortOrder});
                if (w->modal) coveredBelow = std::max(coveredBelow, sortOrder);
            }
        for (SceneObject* child : o.children()) self(self, *child, sortOrder);
    };
    for (Canvas* c : canvases) walk(walk, c->object(), c->sortOrder);
    // Calls wait until the walk is complete, since a modal found late can cover canvases listed
    // earlier. A modal at order 5 drops orders below 5 and keeps 5 and above.
    for (const Shown& s : shown)
        if (s.sortOrder >= coveredBelow) fn(*s.widget);
}

}   // namespace

void collectDraws(std::vector<render::UiDraw>& out) {
    forEachVisible([&](const Widget& w) { w.draw(out); });
}

bool EventSystem::isPointerOverWidget(Vec2 point) {
    bool over = false;
    forEachVisible([&](const Widget& w) { over = over || (w.raycastTarget && w.rect().contains(point)); });
    return over;
}

bool EventSystem::isModalShown() {
    bool shown = false;
    forEachVisible([&](const Widget& w) { shown = shown || w.modal; });
    return shown;
}

std::optional<Vec2> EventSystem::widgetCentre(std::string_view path) {
    SceneObject* o = World::current().findByPath(path);
    if (!o || !o->activeInHierarchy()) return std::nullopt;
    const Widget* w = o->getComponent<Widget>();
    if (!w || !w->visible()) return std::nullopt;
    return w->rect().centre();
}

void EventSystem::process(const InputState& input) {
    // The first finger drives the pointer too: it presses as the finger it is, once.
    if (!input.pointerFromTouch) press(kMouse, input.pointerPressed, input.pointerReleased, input.pointer);
    for (const Touch& touch : input.touches)
        press(touch.fingerId, touch.phase == TouchPhase::Began, touch.phase == TouchPhase::Ended, touch.position);
}

void EventSystem::press(int finger, bool pressed, bool released, Vec2 at) {
    auto byFinger = [finger](const Armed& a) { return a.finger == finger; };
    if (pressed) {
        // A new press discards whatever this finger armed before, so a finger has at most one
        // armed button.
        std::erase_if(armed_, byFinger);
        // The topmost widget under the finger that takes it (the last one drawn) decides: a button
        // there is armed for that finger, and a panel drawn over a button shields it.
        Button* top = nullptr;
        // Later widgets overwrite the result of earlier ones. A label without raycastTarget leaves
        // the button beneath it chosen, while a raycast target that is not an interactable button
        // clears it. The click itself waits until the walk is over.
        forEachVisible([&](const Widget& w) {
            if (!w.rect().contains(at)) return;
            if (auto* b = dynamic_cast<const Button*>(&w); b && b->interactable)
                top = const_cast<Button*>(b);
            else if (w.raycastTarget)
                top = nullptr;
        });
        if (top && top->clickOnPress)
            top->click();
        else if (top)
            armed_.push_back({finger, top});
    }
    // The press is handled above first, so a press and release arriving in the same call can still
    // click.
    if (!released) return;
    auto armed = std::find_if(armed_.begin(), armed_.end(), byFinger);
    if (armed == armed_.end()) return;
    // The pointer is taken out before the erase invalidates the entry. The entry goes even if the
    // release misses, so a later release without a new press does nothing.
    Button* b = armed->button.get();
    armed_.erase(armed);
    if (b && b->visible() && b->rect().contains(at)) b->click();
}

}   // namespace platform::ui
