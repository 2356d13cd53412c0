// src/movement/camera_target.h - keeps a marker at the sideways middle of the player's leaders,
// level with the all-characters holder in height and depth.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class CameraTarget : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> AllCharacters;   // the all-characters holder
    template <class V> void fields(V& v) { v("AllCharacters", AllCharacters); }
    std::string sceneProblem() const {
        return AllCharacters ? "" : "field 'AllCharacters': must name the holder of the group's leaders";
    }

    float FindMiddleX() const;   // mean world x of the leaders; 0 with none
    void update() override;
};

}   // namespace movement
