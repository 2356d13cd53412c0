// src/platform/services/sdl_input.cpp - input from the window's SDL events.
#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/services/input.h"
#include "platform/services/input_builder.h"

namespace platform {

namespace {

// Turns SDL events into builder_ calls as they arrive; sample() then closes the frame from
// whatever was gathered. Mouse positions come in window coordinates, while finger positions are
// fractions that need the window size kept here.
class SdlEventInput final : public SdlInput {
public:
    SdlEventInput(int width, int height) {
        setWindowSize(width, height);
#ifdef __ANDROID__
        builder_.setMouseIsFinger(false);   // a phone: the touch test decides
#else
        builder_.setMouseIsFinger(true);   // a desktop window is played with the mouse
#endif
    }

    // Both sides are kept at 1 or more, so a size of zero cannot collapse finger positions to a
    // single line or point.
    void setWindowSize(int width, int height) override {
        width_ = std::max(width, 1);
        height_ = std::max(height, 1);
    }

    // The pointer must lead to a whole SDL_Event; its type decides which member of the union is
    // read.
    void handleEvent(const void* sdlEvent) override {
        const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report a touch as a mouse event, marked SDL_TOUCH_MOUSEID; taking
                // it here too would count one finger twice.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    builder_.pointerDown(Vec2(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    builder_.pointerUp(Vec2(e.button.x, e.button.y));   // within the frame: a tap (InputBuilder)
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) builder_.pointerMove(Vec2(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
                // The reverse case: touches that SDL makes from the mouse are dropped, since the
                // mouse events already cover them.
                if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    builder_.touchDown(fingerIdOf(e.tfinger.fingerId, true), pixels(e));
                break;
            case SDL_FINGERMOTION:
                // A finger whose press was not seen here has no small id (-1), so its motion is
                // dropped.
                if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    if (int id = fingerIdOf(e.tfinger.fingerId, false); id >= 0) builder_.touchMove(id, pixels(e));
                break;
            case SDL_FINGERUP:
                if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    if (int id = fingerIdOf(e.tfinger.fingerId, false); id >= 0) {
                        // The lift is reported first, then the slot is freed for the next finger.
                        builder_.touchUp(id, pixels(e));
                        releaseFinger(e.tfinger.fingerId);
                    }
                break;
            case SDL_KEYDOWN:
                // Printable keys have their ASCII code as key code; the game asks for letters only.
                if (!e.key.repeat && e.key.keysym.sym > 0x20 && e.key.keysym.sym < 0x7f)
                    builder_.keyDown(e.key.keysym.sym);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
                break;
            default:
                break;
        }
    }

    void sample(long, InputState& out) override { builder_.finishFrame(out); }

private:
    // SDL's finger ids can be any 64-bit value; the game sees small ids, the lowest free one for
    // each new finger, as phones number their touches.
    int fingerIdOf(SDL_FingerID sdlId, bool newFinger) {
        // A finger already down keeps its number, even when a second press arrives for it.
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i].inUse && fingers_[i].sdlId == sdlId) return static_cast<int>(i);
        if (!newFinger) return -1;
        auto free = std::find_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.inUse; });
        // insert() may move the storage, so its result replaces the old iterator. With fingers 0
        // and 1 down, lifting 0 gives the next finger 0; a third finger while both are down gets
        // 2.
        if (free == fingers_.end()) free = fingers_.insert(fingers_.end(), Finger{});
        *free = {sdlId, true};
        return static_cast<int>(free - fingers_.begin());
    }
    // The slot is only marked free: erasing it would shift the numbers of the fingers still down.
    void releaseFinger(SDL_FingerID sdlId) {
        for (Finger& f : fingers_)
            if (f.inUse && f.sdlId == sdlId) f.inUse = false;
    }
    // SDL gives finger positions as 0..1 of the window: x = 0.5 in a window 800 wide is 400.
    Vec2 pixels(const SDL_Event& e) const { return Vec2(e.tfinger.x * width_, e.tfinger.y * height_); }

    struct Finger {
        SDL_FingerID sdlId = 0;
        bool inUse = false;
    };
    std::vector<Finger> fingers_;
    InputBuilder builder_;
    int width_ = 1, height_ = 1;
};

}   // namespace

std::unique_ptr<SdlInput> makeSdlInput(int windowWidth, int windowHeight) {
    return std::make_unique<SdlEventInput>(windowWidth, windowHeight);
}

}   // namespace platform
