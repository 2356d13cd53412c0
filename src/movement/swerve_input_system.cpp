// src/movement/swerve_input_system.cpp
#include "movement/swerve_input_system.h"

#include "platform/engine.h"

namespace movement {

void SwerveInputSystem::update() {
    const platform::InputState& input = platform::Engine::current().input();
    const float x = input.pointer.x;
    // Exactly one case a frame: a press only anchors (a press and release in one frame count as a press).
    if (input.pointerPressed) {
        lastFrameFingerPositionX_ = x;
    } else if (input.pointerHeld) {
        moveFactorX_ = x - lastFrameFingerPositionX_;
        lastFrameFingerPositionX_ = x;
    } else if (input.pointerReleased) {
        moveFactorX_ = 0;
    }
}

}   // namespace movement
