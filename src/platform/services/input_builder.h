// src/platform/services/input_builder.h - turns pointer, touch and key happenings into one frame's InputState.
#pragma once
#include <optional>
#include <vector>

#include "platform/services/input.h"

namespace platform {

// Shared by the SDL and the scripted input, so both follow the same frame rules: held is "down at
// the end of the frame", a touch that begins and ends within one frame shows Began, then Ended in
// the next frame, and the first finger down drives the primary pointer until it lifts.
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

    Primary primary_ = Primary::None;
    int primaryFinger_ = -1;
    Vec2 pointer_{0, 0};
    bool pressed_ = false, released_ = false;
    std::vector<TrackedTouch> touches_;
    std::vector<int> keys_;
    bool mouseIsFinger_ = true;
};

}   // namespace platform
