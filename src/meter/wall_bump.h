// src/meter/wall_bump.h - shows why the meter runner stands still at a wall: while a wall holds it,
// the runner bumps against it (a short squash of the look it wears) and kicks up a puff of dust,
// again every `interval` seconds until it is steered clear, and a text tells which way to steer
// (away from the wall's middle). Lives on the traversal object.
#pragma once
#include <vector>

#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/services/sound_source.h"
#include "platform/ui/widgets.h"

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
    platform::Ref<platform::ui::Text> steerHint;   // optional, inactive: "<< STEER LEFT" or "STEER RIGHT >>"
    float hintLinger = 0.5f;   // seconds the steer hint stays once the runner is free
    template <class V> void fields(V& v) {
        v("looks", looks);
        v("dust", dust);
        v("interval", interval);
        v("strength", strength);
        v("touchSound", touchSound);
        v("heldSound", heldSound);
        v("steerHint", steerHint);
        v("hintLinger", hintLinger);
    }

    int bumps = 0;   // bumps shown so far
    int steerSide() const { return steerSide_; }   // -1 left, +1 right, 0 while no hint shows

    static constexpr const char* kSteerLeft = "<< STEER LEFT";
    static constexpr const char* kSteerRight = "STEER RIGHT >>";

    void start() override;
    void update() override;

private:
    int freeSide() const;   // the side away from the wall ahead
    void showSteerHint(bool held);

    platform::Ref<movement::TraverseSpline> traverse_;
    float sinceBump_ = 0;
    float sinceHeld_ = 1e9f;
    int steerSide_ = 0;
    bool wasHeld_ = false;
};

}   // namespace meter
