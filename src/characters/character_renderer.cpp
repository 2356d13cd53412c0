// src/characters/character_renderer.cpp - a character's rig, resolved when its look or state changes.
#include "characters/character_renderer.h"

#include <algorithm>
#include <cmath>

#include "characters/character_rig.h"
#include "platform/anim/animator.h"
#include "platform/core/interned.h"
#include "platform/core/time.h"

namespace characters {

using namespace platform;
using namespace platform::render;

CharacterRenderer::CharacterRenderer() = default;

platform::render::Material& CharacterRenderer::material(int) {
    if (!own_) {
        own_ = std::make_unique<platform::render::Material>();
        own_->name = "character";
        float& dissolve = own_->floatRef(kDissolveProperty);
        dissolve = dissolveValue_;
        dissolve_ = &dissolve;
    }
    return *own_;
}

int CharacterRenderer::skinCount() const { return lookSkinCount(look.get()); }

CharacterLook CharacterRenderer::resolvedLook() const {
    CharacterLook l = lookSkin(look.get(), skin);
    for (const std::string& overlay : overlays.get()) l = withOverlay(l, overlay);
    if (soldierCap) l = withOverlay(l, "soldierCap");
    return l;
}

const CharacterRenderer::ResolvedRig& CharacterRenderer::resolveRig(bool holdsBanner, const std::string& state) const {
    ResolvedRig& r = rig_;
    const bool sameLook = r.looksVersion == looksVersion() && r.skin == skin && r.soldierCap == soldierCap &&
                          r.holdsBanner == holdsBanner && r.look == look && r.overlays == overlays;
    if (!sameLook) {
        r.looksVersion = looksVersion();
        r.skin = skin;
        r.soldierCap = soldierCap;
        r.holdsBanner = holdsBanner;
        r.look = look;
        r.overlays = overlays;
        r.model = characterModel(resolvedLook(), holdsBanner);
        r.state = nullptr;
    }
    if (r.state != &state) {
        r.state = &state;
        r.clip = characterClip(r.model, state);
    }
    return r;
}

const Mat4& CharacterRenderer::placement() const {
    Placed& p = placed_;
    std::uint64_t newest = 0;
    for (const SceneObject* o = &object(); o; o = o->parent()) newest = std::max(newest, o->transformVersion());
    if (newest == p.newest) return p.world;
    p.newest = newest;
    p.world = object().localToWorld();
    return p.world;
}

void CharacterRenderer::collect(Frame& frame) const {
    if (rig_.structure != object().world().structureVersion()) {
        rig_.structure = object().world().structureVersion();
        rig_.animator = object().getComponentInParent<Animator>();
        rig_.reach = object().getComponentInParent<IkReach>();
    }
    const Animator* animator = rig_.animator;
    const IkReach* ik = rig_.reach;
    const bool playing = animator && !animator->currentStateName().empty();
    static const std::string& idle = interned("Idle");
    const ResolvedRig& r = resolveRig(ik && ik->reaching(), playing ? animator->currentStateName() : idle);
    RigDraw& d = frame.rigs.emplace_back();
    d.model = placement();
    d.rig = r.model;
    d.clip = r.clip;
    d.time = animator ? animator->stateTime() : static_cast<float>(Time::time);
    d.dissolve = *dissolve_;
    d.blobShadow = blobShadow;
    if (trailColor.a > 0) {
        ParticleDraw trail;
        trail.effect = ParticleEffect::Trail;
        trail.position = object().position();
        trail.age = static_cast<float>(std::fmod(Time::time, double(effectDuration(ParticleEffect::Trail))));
        trail.color = trailColor;
        trail.scale = object().lossyScale().x;
        trail.seed = object().id().index * 2654435761u + 7;
        frame.particles.push_back(trail);
    }
}

}   // namespace characters
