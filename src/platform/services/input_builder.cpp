// src/platform/services/input_builder.cpp - the frame rules of pointer, touches and keys.
#include "platform/services/input_builder.h"

#include <algorithm>

namespace platform {

bool InputState::keyDown(int key) const {
    // 'n' (110) becomes 'N' (78). InputBuilder::keyDown folds the same way, so stored and queried
    // codes match.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    return std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end();
}

void InputBuilder::primaryDown(Primary source, Vec2 position) {
    pointer_ = position;
    if (primary_ != Primary::None) return;   // the other source already holds the pointer
    primary_ = source;
    pointerSource_ = source;
    pressed_ = pressedNow_ = true;
}

void InputBuilder::primaryUp(std::optional<Vec2> position) {
    if (pressedNow_) {   // pressed in this frame: a tap, released with the next one
        tapRelease_ = position.value_or(pointer_);
        return;
    }
    releasePrimary(position.value_or(pointer_));
}

void InputBuilder::releasePrimary(Vec2 position) {
    pointer_ = position;
    primary_ = Primary::None;
    primaryFinger_ = -1;
    released_ = true;
    pressedNow_ = false;
}

void InputBuilder::settleTap() {
    if (!tapRelease_) return;
    releasePrimary(*tapRelease_);
    tapRelease_.reset();
}

void InputBuilder::pointerDown(Vec2 position) {
    settleTap();   // a second click in the frame: the first one ends before it
    if (primary_ == Primary::Touch) return;
    primaryDown(Primary::Mouse, position);
}

void InputBuilder::pointerMove(Vec2 position) {
    if (primary_ != Primary::Touch) pointer_ = position;   // a hovering mouse moves the pointer too
}

void InputBuilder::pointerUp(std::optional<Vec2> position) {
    if (primary_ == Primary::Mouse && !tapRelease_) primaryUp(position);
}

// Skips ended touches, which stay listed until finishFrame drops them: a finger id reused in the
// same frame gets its own new entry. The returned pointer is good only until touches_ changes
// size.
InputBuilder::TrackedTouch* InputBuilder::liveTouch(int fingerId) {
    for (TrackedTouch& touch : touches_)
        if (touch.fingerId == fingerId && !touch.ended) return &touch;
    return nullptr;
}

void InputBuilder::touchDown(int fingerId, Vec2 position) {
    settleTap();
    if (liveTouch(fingerId)) {   // its lift was lost: carry on with it
        touchMove(fingerId, position);
        return;
    }
    const bool firstFinger = std::none_of(touches_.begin(), touches_.end(), [](auto& t) { return !t.ended; });
    touches_.push_back({fingerId, position, true});
    if (firstFinger && primary_ == Primary::None) {
        primaryDown(Primary::Touch, position);
        primaryFinger_ = fingerId;
    }
}

void InputBuilder::touchMove(int fingerId, Vec2 position) {
    TrackedTouch* touch = liveTouch(fingerId);
    if (!touch) return;
    touch->position = position;
    touch->moved = true;
    if (primary_ == Primary::Touch && primaryFinger_ == fingerId) pointer_ = position;
}

void InputBuilder::touchUp(int fingerId, std::optional<Vec2> position) {
    TrackedTouch* touch = liveTouch(fingerId);
    if (!touch) return;
    if (position) touch->position = *position;
    // Only marked here; the entry must survive for finishFrame to report the lift.
    touch->ended = true;
    if (primary_ == Primary::Touch && primaryFinger_ == fingerId) primaryUp(touch->position);
}

void InputBuilder::keyDown(int key) {
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    // A key that goes down twice in a frame is listed once.
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) keys_.push_back(key);
}

void InputBuilder::finishFrame(InputState& out) {
    out.pointerPressed = pressed_;
    out.pointerReleased = released_;
    out.pointerHeld = primary_ != Primary::None;
    out.pointer = pointer_;
    out.pointerFromTouch = pointerSource_ == Primary::Touch;
    out.keysDown = std::move(keys_);
    out.mouseIsFinger = mouseIsFinger_;
    out.touches.clear();
    for (TrackedTouch& touch : touches_) {
        TouchPhase phase = touch.began   ? TouchPhase::Began
                           : touch.ended ? TouchPhase::Ended
                           : touch.moved ? TouchPhase::Moved
                                         : TouchPhase::Stationary;
        out.touches.push_back({touch.fingerId, touch.position, phase});
    }
    // Next frame: ended touches that were shown as Ended go; one that began this frame shows Ended then.
    std::erase_if(touches_, [](const TrackedTouch& t) { return t.ended && !t.began; });
    for (TrackedTouch& touch : touches_) touch.began = touch.moved = false;
    pressed_ = released_ = pressedNow_ = false;
    keys_.clear();
    settleTap();   // shown released in the next frame
}

}   // namespace platform
