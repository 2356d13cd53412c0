// src/movement/input_tracker.cpp
#include "movement/input_tracker.h"

#include <algorithm>

#include "platform/core/screen.h"
#include "platform/engine.h"

namespace movement {

using platform::Engine;

// Turns pointer travel into the shared normalisedDrag. A press sets the origin, and while the
// pointer is held each update compares its x with lastPos_: movement rescales the distance from
// the origin, a reversal moves the origin, and stillness lets the value fade. The direction
// queries compare the live pointer with that same stored state, so their answers depend on whether
// update has already run in the frame.
float InputTracker::pointerX() { return Engine::current().input().pointer.x; }

bool InputTracker::movingRight() const { return pointerX() > lastPos_; }
bool InputTracker::movingLeft() const { return pointerX() < lastPos_; }
bool InputTracker::ApprovedInputR() const { return pointerX() > inputOriginRef_ + treshold_; }
bool InputTracker::ApprovedInputL() const { return pointerX() < inputOriginRef_ - treshold_; }

void InputTracker::awake() {
    screenWidth_ = float(platform::Screen::width);
    // With inputAccArea at 0.5, a screen 1080 pixels wide gives 270 pixels of travel for a full
    // drag.
    inputAccHalfArea_ = inputAccArea * screenWidth_ * 0.5f;
}

void InputTracker::reset(MoveDir dir) {
    inputOriginRef_ = pointerX();
    lastPos_ = inputOriginRef_;
    moveDir_ = dir;
}

void InputTracker::update() {
    const platform::InputState& input = Engine::current().input();
    // Starting from still means the first movement after a press is not taken for a reversal.
    if (input.pointerPressed) reset(MoveDir::still);
    if (input.pointerHeld) {
        const float x = input.pointer.x;
        if (x > lastPos_) {
            // A reversal re-anchors the origin here; normalisedDrag keeps the old leg's value for this frame.
            if (moveDir_ == MoveDir::left) reset(MoveDir::right);
            // With treshold_ at 0 and a half area of 270, a finger 135 pixels right of the origin
            // gives 0.5.
            if (x > inputOriginRef_ + treshold_)
                normalisedDrag = std::clamp((x - (inputOriginRef_ - treshold_)) / inputAccHalfArea_, 0.0f, 1.0f);
            moveDir_ = MoveDir::right;
            lastPos_ = x;
        } else if (x < lastPos_) {
            if (moveDir_ == MoveDir::right) reset(MoveDir::left);
            if (x < inputOriginRef_ - treshold_)
                normalisedDrag = std::clamp((x - (inputOriginRef_ + treshold_)) / inputAccHalfArea_, -1.0f, 0.0f);
            moveDir_ = MoveDir::left;
            lastPos_ = x;
        } else {
            // Each still frame keeps 70 percent of the value: 1 becomes 0.7, then 0.49.
            normalisedDrag = std::clamp(platform::lerpClamped(normalisedDrag, 0.0f, 0.3f), -1.0f,
                                        1.0f);   // a still finger decays normalisedDrag
        }
    }
    // Comes after the held branch so that a release in the same frame ends at 0.
    if (input.pointerReleased) normalisedDrag = 0;
}

}   // namespace movement
