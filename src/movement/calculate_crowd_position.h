// src/movement/calculate_crowd_position.h - the sideways range the group body may take, so that
// its outermost leaders stay on the road.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class CalculateCrowdPosition : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> allcharactersHolder;
    float roadWidth = 4;   // half-width: from the centre line x = 0 to each edge (absolute value used)
    float margin = 0.5f;   // kept between the outermost leader and the edge
    template <class V> void fields(V& v) {
        v("allcharactersHolder", allcharactersHolder);
        v("roadWidth", roadWidth);
        v("margin", margin);
    }
    std::string sceneProblem() const {
        return allcharactersHolder ? "" : "field 'allcharactersHolder': must name the holder of the group's leaders";
    }

    // Recomputes xMin and xMax from the leaders' local x; every rendered frame.
    void checkForPositions();
    float returnMin() const { return xMin; }
    float returnMax() const { return xMax; }

    float leftCharacterPos = 0, rightCharacterPos = 0;
    float xMin = 0, xMax = 0;

    void update() override { checkForPositions(); }
};

}   // namespace movement
