// src/meter/wall_bump.h - shows why the meter runner stands still at a wall: while a wall holds it,
// the runner bumps against it (a short squash of the look it wears) and kicks up a puff of dust,
// again every `interval` seconds until it is steered clear. Lives on the traversal object.
#pragma once
#include <vector>

#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/services/sound_source.h"

namespace movement {
class TraverseSpline;
}

namespace meter {

class WallBump : public platform::Behaviour {
public:
    std::vector<platform::Ref<platform::SceneObject>> looks;   // the runner's looks; the one shown squashes
    platform::Ref<platform::render::ParticleEffectPlayer> dust;
    float interval = 0.45f;   // seconds between bumps while held
    float strength = 0.18f;   // how far the squash reaches, in local scale
    platform::SoundClipRef touchSound{"crate"};   // the first bump of a hold
    platform::SoundClipRef heldSound{"held"};   // every bump after it, while still held
    template <class V> void fields(V& v) {
        v("looks", looks);
        v("dust", dust);
        v("interval", interval);
        v("strength", strength);
        v("touchSound", touchSound);
        v("heldSound", heldSound);
    }

    int bumps = 0;   // bumps shown so far

    void start() override;
    void update() override;

private:
    platform::Ref<movement::TraverseSpline> traverse_;
    float sinceBump_ = 0;
    bool wasHeld_ = false;
};

}   // namespace meter
