// src/movement/camera_target.cpp
#include "movement/camera_target.h"

namespace movement {

// Averages the leaders' world x and moves this object there on every update, with y and z from the
// holder: leaders at -1, 0 and 4 put it at x = 1.
float CameraTarget::FindMiddleX() const {
    const auto& leaders = AllCharacters->children();
    // Also keeps the mean from dividing by zero.
    if (leaders.empty()) return 0;
    float sum = 0;
    for (const platform::SceneObject* leader : leaders) sum += leader->position().x;
    return sum / float(leaders.size());
}

void CameraTarget::update() {
    const platform::Vec3 holder = AllCharacters->position();
    object().setPosition({FindMiddleX(), holder.y, holder.z});
}

}   // namespace movement
