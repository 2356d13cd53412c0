// tools/solver/steering.cpp
#include "solver/steering.h"

#include <algorithm>
#include <cmath>

namespace solver {

void Steering::drive(LevelRun& run, float target, bool hold, float landingX) {
    const float dt = kFrameStep;
    if (!hold) {
        run.lift();
        velocity_ = 0;
        return;
    }
    if (regripLeft_ > 0) {
        regripLeft_ -= dt;
        if (regripLeft_ > 0) return;
    }
    if (!run.fingerDown()) {
        run.press({landingX, kThumbRestY});
        velocity_ = 0;
        return;
    }
    const Sight& s = run.sight();
    const float unitsPerPixel = s.unitsPerPixel > 0 ? s.unitsPerPixel : 0.02f;
    const float clampedTarget = std::clamp(target, s.lateralMin, s.lateralMax);
    const float pixelsToGo = (clampedTarget - s.lateral) / unitsPerPixel;
    // The speed the thumb wants: the distance it sees, closed at its responsiveness, within its
    // top speed; reached no faster than its acceleration allows.
    const float wanted = std::clamp(pixelsToGo * limits_.responsiveness, -limits_.maxSpeed, limits_.maxSpeed);
    const float change = std::clamp(wanted - velocity_, -limits_.maxAcceleration * dt, limits_.maxAcceleration * dt);
    velocity_ += change;
    float x = run.finger().x + velocity_ * dt;
    const float lo = limits_.edgeMargin, hi = kScreenWidth - limits_.edgeMargin;
    if ((x < lo || x > hi) && std::abs(pixelsToGo) > 2) {
        // Out of screen with the road still to cross: lift, and land again in the middle.
        run.moveTo({std::clamp(x, lo, hi), kThumbRestY});
        run.lift();
        velocity_ = 0;
        regripLeft_ = limits_.regripSeconds;
        return;
    }
    run.moveTo({std::clamp(x, lo, hi), kThumbRestY});
}

}   // namespace solver
