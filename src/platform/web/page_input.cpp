// src/platform/web/page_input.cpp - touch, mouse and keys from the page's DOM events.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/services/input_builder.h"
#include "platform/web/web_platform.h"

namespace platform::web {
namespace {

// Events arrive between frames, while the game is not running; each goes to the builder at once.
class PageInput final : public InputSource {
public:
    PageInput(std::string selector, const CanvasContext& context) : selector_(std::move(selector)), context_(context) {
        builder_.setMouseIsFinger(!hasTouchScreen());
        const char* target = selector_.c_str();
        // Returning true from a touch handler cancels the browser's own gesture (scroll, pinch
        // zoom, double-tap zoom) and the mouse events it would make up from the touch.
        emscripten_set_touchstart_callback(target, this, EM_TRUE, &PageInput::onTouch);
        emscripten_set_touchmove_callback(target, this, EM_TRUE, &PageInput::onTouch);
        emscripten_set_touchend_callback(target, this, EM_TRUE, &PageInput::onTouch);
        emscripten_set_touchcancel_callback(target, this, EM_TRUE, &PageInput::onTouch);
        emscripten_set_mousedown_callback(target, this, EM_TRUE, &PageInput::onMouse);
        // A button let go outside the canvas still ends the drag.
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &PageInput::onMouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &PageInput::onMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &PageInput::onKey);
        // Leaving the tab lifts every finger: their ends would never come.
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &PageInput::onBlur);
    }

    ~PageInput() override {
        const char* target = selector_.c_str();
        emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    }

    void sample(long, InputState& out) override { builder_.finishFrame(out); }

private:
    static bool hasTouchScreen() {
        // clang-format off
        return EM_ASM_INT({ return (navigator.maxTouchPoints || 0) > 0 || ('ontouchstart' in window) ? 1 : 0; }) != 0;
        // clang-format on
    }

    // CSS pixels relative to the canvas -> drawing buffer pixels, the game's window pixels.
    Vec2 toPixels(double cssX, double cssY) const {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
        const double sx = cssWidth > 0 ? context_.width() / cssWidth : 1;
        const double sy = cssHeight > 0 ? context_.height() / cssHeight : 1;
        return Vec2(float(cssX * sx), float(cssY * sy));
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto& input = *static_cast<PageInput*>(self);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const Vec2 at = input.toPixels(t.targetX, t.targetY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                input.builder_.touchDown(input.fingerIdOf(t.identifier, true), at);
            } else if (int id = input.fingerIdOf(t.identifier, false); id >= 0) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    input.builder_.touchMove(id, at);
                } else {   // end or cancel
                    input.builder_.touchUp(id, at);
                    input.releaseFinger(t.identifier);
                }
            }
        }
        return EM_TRUE;
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& input = *static_cast<PageInput*>(self);
        double left = 0, top = 0;   // window-level events: measure from the canvas ourselves
        input.canvasOrigin(left, top);
        const Vec2 at = input.toPixels(e->clientX - left, e->clientY - top);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (e->button == 0) input.builder_.pointerDown(at);
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (e->button == 0) input.builder_.pointerUp(at);
                return EM_FALSE;
            case EMSCRIPTEN_EVENT_MOUSEMOVE:
                input.builder_.pointerMove(at);
                return EM_FALSE;
            default:
                return EM_FALSE;
        }
    }

    static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
        auto& input = *static_cast<PageInput*>(self);
        // Printable single characters only, as the native window; the browser keeps its shortcuts.
        if (e->repeat || e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
        if (std::strlen(e->key) != 1) return EM_FALSE;
        const unsigned char c = static_cast<unsigned char>(e->key[0]);
        if (c <= 0x20 || c >= 0x7f) return EM_FALSE;
        input.builder_.keyDown(std::toupper(c));
        return EM_FALSE;
    }

    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
        auto& input = *static_cast<PageInput*>(self);
        for (size_t i = 0; i < input.fingers_.size(); ++i)
            if (input.fingers_[i].inUse) {
                input.builder_.touchUp(int(i), std::nullopt);
                input.fingers_[i].inUse = false;
            }
        input.builder_.pointerUp(std::nullopt);
        return EM_FALSE;
    }

    void canvasOrigin(double& left, double& top) const {
        // clang-format off
        left = EM_ASM_DOUBLE({
            const c = document.querySelector(UTF8ToString($0));
            return c ? c.getBoundingClientRect().left : 0;
        }, selector_.c_str());
        // clang-format on
        // clang-format off
        top = EM_ASM_DOUBLE({
            const c = document.querySelector(UTF8ToString($0));
            return c ? c.getBoundingClientRect().top : 0;
        }, selector_.c_str());
        // clang-format on
    }

    // The browser's touch identifiers can be any number; the game sees small ids, the lowest free
    // one for each new finger, as phones number their touches.
    int fingerIdOf(long browserId, bool newFinger) {
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i].inUse && fingers_[i].browserId == browserId) return int(i);
        if (!newFinger) return -1;
        auto free = std::find_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.inUse; });
        if (free == fingers_.end()) free = fingers_.insert(fingers_.end(), Finger{});
        *free = {browserId, true};
        return int(free - fingers_.begin());
    }
    void releaseFinger(long browserId) {
        for (Finger& f : fingers_)
            if (f.inUse && f.browserId == browserId) f.inUse = false;
    }

    struct Finger {
        long browserId = 0;
        bool inUse = false;
    };
    std::string selector_;
    const CanvasContext& context_;
    std::vector<Finger> fingers_;
    InputBuilder builder_;
};

}   // namespace

std::unique_ptr<InputSource> makePageInput(const std::string& selector, const CanvasContext& context) {
    return std::make_unique<PageInput>(selector, context);
}

}   // namespace platform::web
