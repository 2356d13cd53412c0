// src/endings/ending_diamond.h - a diamond lying on the ending: the runner picks it up for the reward.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace endings {

class EndingDiamond : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> fxToSpawn;   // the pick-up effect, an inactive child
    bool hasPicked = false;   // taken or suppressed; scene data may preset it
    template <class V> void fields(V& v) {
        v("fxToSpawn", fxToSpawn);
        v("hasPicked", hasPicked);
    }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace endings
