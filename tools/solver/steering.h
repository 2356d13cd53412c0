// tools/solver/steering.h - a thumb on the glass: drags the finger toward a sideways place on the
// road at a speed and an acceleration a thumb can manage, lifting and landing again at the
// screen's edge. Everything is in game time (seconds) and pixels, whatever the frame does with it.
#pragma once
#include "solver/level_run.h"

namespace solver {

struct ThumbLimits {
    float maxSpeed = 1000;   // pixels per second: a steady drag across half the screen in 0.27 s
    float maxAcceleration = 15000;   // pixels per second squared: from rest to full speed in 0.07 s
    float responsiveness = 8;   // per second: how hard the thumb closes the distance it sees
    float edgeMargin = 24;   // pixels kept from the screen's sides
    float regripSeconds = 0.12f;   // lifted this long when the thumb runs out of screen
};

class Steering {
public:
    explicit Steering(ThumbLimits limits = {}) : limits_(limits) {}
    // Sets the finger for the coming frame: toward `target` (world units across the road) while
    // `hold`, else lifted. `aimOffset` (pixels) is where this thumb lands when it presses again.
    void drive(LevelRun& run, float target, bool hold, float landingX = kScreenWidth * 0.5f);

private:
    ThumbLimits limits_;
    float velocity_ = 0;   // pixels per second
    float regripLeft_ = 0;   // seconds the thumb stays up to land again
};

}   // namespace solver
