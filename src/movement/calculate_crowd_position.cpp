// src/movement/calculate_crowd_position.cpp
#include "movement/calculate_crowd_position.h"

#include <cmath>
#include <limits>

namespace movement {

void CalculateCrowdPosition::checkForPositions() {
    float dynamicMin = std::numeric_limits<float>::infinity();
    float dynamicMax = -std::numeric_limits<float>::infinity();
    for (const platform::SceneObject* leader : allcharactersHolder->children()) {
        const float x = leader->localPosition().x;
        if (x >= dynamicMax) dynamicMax = x;
        if (x <= dynamicMin) dynamicMin = x;
    }
    leftCharacterPos = dynamicMin;
    rightCharacterPos = dynamicMax;
    // An empty holder leaves the range unbounded: -inf and +inf (the group does not move then).
    xMin = -std::fabs(roadWidth) - leftCharacterPos + margin;
    xMax = std::fabs(roadWidth) - rightCharacterPos - margin;
}

}   // namespace movement
