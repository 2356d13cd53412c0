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

// Turns a character's look, overlays, state and banner into the rig and clip ids that a frame
// draws. collect finds the Animator and IkReach over the object again only when the world's
// structure version changes, and calls resolveRig only when an input differs from what rig_
// remembers. resolveRig then asks for the model and, with it, the clip. The dissolve travels apart
// from these, through dissolve_, so changing it resolves nothing.
CharacterRenderer::CharacterRenderer() = default;

platform::render::Material& CharacterRenderer::material(int) {
    // The dissolve set so far is copied into the new entry before dissolve_ moves to it, so the
    // value carries over. A reference taken from dissolve() earlier still names dissolveValue_,
    // which collect no longer reads: take it again.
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
    // Last, so it wins over an overlay that changes the same parts.
    if (soldierCap) l = withOverlay(l, "soldierCap");
    return l;
}

void CharacterRenderer::resolveRig(bool holdsBanner, const std::string& state) const {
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
        // A clip is made for one model, so a new model forgets the state, and the check below
        // fetches a clip even when the state is unchanged.
        r.state = nullptr;
    }
    if (r.state != &state) {
        r.state = &state;
        r.clip = characterClip(r.model, state);
    }
}

void CharacterRenderer::collect(Frame& frame) const {
    ResolvedRig& r = rig_;
    const SceneObject& self = object();
    if (r.structure != self.world().structureVersion()) {
        r.structure = self.world().structureVersion();
        r.animator = self.getComponentInParent<Animator>();
        r.reach = self.getComponentInParent<IkReach>();
    }
    const Animator* animator = r.animator;
    // Interned because rig_ keeps the address of the state's name and compares addresses, not
    // text.
    static const std::string& idle = interned("Idle");
    const std::string& state = animator && !animator->currentStateName().empty() ? animator->currentStateName() : idle;
    const bool holdsBanner = r.reach && r.reach->reaching();
    // What it wears and plays is nearly always what it wore and played last frame.
    if (r.state != &state || r.holdsBanner != holdsBanner || r.skin != skin || r.soldierCap != soldierCap ||
        r.look != look || r.overlays != overlays || r.looksVersion != looksVersion())
        resolveRig(holdsBanner, state);
    RigDraw& d = frame.rigs.emplace_back();
    placed_.place(self, d.model.rows);
    d.rig = r.model;
    d.clip = r.clip;
    d.time = animator ? animator->stateTime() : static_cast<float>(Time::time);
    d.dissolve = *dissolve_;
    d.blobShadow = blobShadow;
    if (trailColor.a > 0) {
        ParticleDraw trail;
        trail.effect = ParticleEffect::Trail;
        trail.position = self.position();
        // Wrapped as a double before it is narrowed, so that a long run does not cost the age its
        // precision.
        trail.age = static_cast<float>(std::fmod(Time::time, double(effectDuration(ParticleEffect::Trail))));
        trail.color = trailColor;
        trail.scale = self.lossyScale().x;
        trail.seed = self.id().index * 2654435761u + 7;
        frame.particles.push_back(trail);
    }
}

}   // namespace characters
