// src/platform/services/input.h - this frame's pointer, touches and keys, from SDL events or from a script.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/result.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended };
struct Touch {
    int fingerId;
    Vec2 position;   // window pixels, y down
    TouchPhase phase;
};

struct InputState {   // this frame's input, sampled once at the start of the frame
    bool pointerPressed = false;   // primary pointer (mouse button or first touch) went down this frame
    bool pointerHeld = false;   // down from the press frame up to the frame before the release
    bool pointerReleased = false;   // went up this frame (pressed and released may both be set)
    Vec2 pointer{0, 0};   // primary pointer position in window pixels
    bool pointerFromTouch = false;   // the pointer's press, hold and release are the first finger's
    std::vector<Touch> touches;   // in the order the fingers went down; an ended touch is listed once
    std::vector<int> keysDown;   // key codes that went down this frame: uppercase ASCII ('N')
    bool mouseIsFinger = true;   // desktop window / headless: the mouse counts as the finger
    bool keyDown(int key) const;   // a lowercase letter asks for its uppercase code
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once at the start of every frame; fills `out` completely.
    virtual void sample(long frame, InputState& out) = 0;
};

// Centre of the widget at a path such as "Canvas/WinPanel/NextButton", in window pixels; nullopt if
// there is none. Asked in the frame of the click, so the widget is looked up as it is then.
using ClickResolver = std::function<std::optional<Vec2>(std::string_view path)>;

// The input script: a JSON list of timed events, applied at the start of their frame (the first
// frame is 1); the list need not be sorted, and events of one frame apply in list order.
//   {"frame": 12, "pointer": "down", "x": 270, "y": 900}     also "move" and "up" (x, y optional on up)
//   {"frame": 14, "touch": "down", "finger": 1, "x": 10, "y": 20}   also "move" and "up"
//   {"frame": 40, "key": "N"}                                  one printable character
//   {"frame": 90, "click": "Canvas/WinPanel/NextButton"}      a tap at the widget's centre
// A malformed script (not JSON, a missing or wrong field, an unknown field) is an error naming the
// event's index and the field, e.g. "input script event [3]: \"x\": expected a number". A click
// whose widget is not there in its frame is skipped with a warning.
Result<std::unique_ptr<InputSource>> makeScriptedInput(std::string_view scriptText, ClickResolver resolveClick = {});

// SDL events, handed over one by one by the window loop (an SDL_Event*; this header has no SDL).
// The left mouse button is the pointer; each touch keeps one small finger id while it is down (the
// lowest free one, as phones number them), its normalised position is scaled by the window size,
// and the first finger down also drives the primary pointer. Mouse events that SDL makes up from
// touches (and touches it makes up from the mouse) are ignored, so nothing is counted twice. A
// click within one frame is a tap, as a touch tap is: pressed and held in its frame, released in
// the next (the frame rules of every input are InputBuilder's).
class SdlInput : public InputSource {
public:
    virtual void handleEvent(const void* sdlEvent) = 0;
    virtual void setWindowSize(int width, int height) = 0;
};
std::unique_ptr<SdlInput> makeSdlInput(int windowWidth, int windowHeight);

}   // namespace platform
