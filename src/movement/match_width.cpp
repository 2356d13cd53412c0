// src/movement/match_width.cpp
#include "movement/match_width.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/screen.h"

namespace movement {

float MatchWidth::verticalFieldOfView(float horizontalDegrees, float width, float height) {
    // The tangent ratio holds for half angles, hence the halving and doubling: 60 degrees across
    // 1080 x 1920 gives about 91.5 vertically.
    return 2 * platform::atanOf(platform::tanOf(horizontalDegrees * 0.5f * 0.017453292f) * height / width) * 57.29578f;
}

void MatchWidth::update() {
    if (!is3DCamera || !camera_) return;
    // Set again every frame, so a changed screen size is followed.
    camera_->fieldOfView =
        verticalFieldOfView(horizontalFoV, float(platform::Screen::width), float(platform::Screen::height));
}

}   // namespace movement
