// src/endings/collectible.h - a green pickup along the road, spinning in place; the greens goal counts them.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/event.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/services/sound_source.h"

namespace endings {

class Collectible : public platform::Behaviour {
public:
    // Raised once per green taken (by a collider tagged "Player").
    static inline platform::ClassWide<platform::Event<>> OnGreenCollected;
    float rotSpeed = 90;   // degrees per second about the green's own up axis
    platform::SoundClipRef takenSound{"green"};
    template <class V> void fields(V& v) {
        v("rotSpeed", rotSpeed);
        v("takenSound", takenSound);
    }
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace endings
