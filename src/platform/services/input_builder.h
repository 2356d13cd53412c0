// src/platform/services/input_builder.h - turns pointer, touch and key happenings into one frame's InputState.
#pragma once
#include <optional>
#include <vector>

#include "platform/services/input.h"

namespace platform {

// Shared by the SDL, the page's and the scripted input, so all follow the same frame rules: held is
// "down at the end of the frame", a touch that begins and ends within one frame shows Began, then
// Ended in the next frame, and the first finger down drives the primary pointer until it lifts.
// A press and release of the pointer within one frame (a click or a tap) is a tap: pressed and
// held in its frame, released in the next, so everything that starts on a held press sees it.
class InputBuilder {
public:
    void pointerDown(Vec2 position);
    void pointerMove(Vec2 position);
    void pointerUp(std::optional<Vec2> position);
    void touchDown(int fingerId, Vec2 position);
    void touchMove(int fingerId, Vec2 position);
    void touchUp(int fingerId, std::optional<Vec2> position);
    void keyDown(int key);   // uppercase ASCII; lowercase letters are converted
    void setMouseIsFinger(bool value) { mouseIsFinger_ = value; }

    // Writes this frame's state and starts the next frame.
    void finishFrame(InputState& out);

private:
    enum class Primary { None, Mouse, Touch };
    struct TrackedTouch {
        int fingerId;
        Vec2 position;
        bool began = false, moved = false, ended = false;
    };
    TrackedTouch* liveTouch(int fingerId);
    void primaryDown(Primary source, Vec2 position);
    void primaryUp(std::optional<Vec2> position);
    void releasePrimary(Vec2 position);
    void settleTap();   // a tap's release still waiting for the next frame happens now

    Primary primary_ = Primary::None;
    Primary pointerSource_ = Primary::None;   // what pressed the pointer last (kept after the release)
    int primaryFinger_ = -1;
    std::optional<Vec2> tapRelease_;   // where a tap ended, for the next frame
    Vec2 pointer_{0, 0};
    bool pressed_ = false, released_ = false;
    bool pressedNow_ = false;   // pressed in this frame and not released since
    std::vector<TrackedTouch> touches_;
    std::vector<int> keys_;
    bool mouseIsFinger_ = true;
};

}   // namespace platform
