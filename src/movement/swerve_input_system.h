// src/movement/swerve_input_system.h - the finger's horizontal movement since the previous frame.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

// Pixels the primary pointer moved sideways since the last rendered frame: negative left,
// positive right. A per-frame amount, never divided by time; 0 after every release.
class SwerveInputSystem : public platform::Behaviour {
public:
    float MoveFactorX() const { return moveFactorX_; }

    bool runsFirst() const override { return true; }   // readers see this frame's value
    void update() override;

private:
    float lastFrameFingerPositionX_ = 0;
    float moveFactorX_ = 0;
};

}   // namespace movement
