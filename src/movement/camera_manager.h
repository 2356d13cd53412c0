// src/movement/camera_manager.h - a camera rig that follows a target at a bounded speed, keeping
// the offset the two had when the level started.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class CameraManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<CameraManager> instance;

    platform::Ref<platform::SceneObject> target;
    float followSpeed = 20;   // the highest speed of the follow, world units per second
    platform::Vec3 offset{0};   // rig minus target in world coordinates, taken before the first frame
    template <class V> void fields(V& v) {
        v("target", target);
        v("followSpeed", followSpeed);
    }

    void awake() override { instance = this; }
    void start() override;
    void update() override;
};

}   // namespace movement
