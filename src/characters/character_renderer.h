// src/characters/character_renderer.h - the component that shows a character: its look from the
// looks file, its pose from the Animator above it, the banner while an IkReach there is on.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/character.h"
#include "platform/core/class_wide.h"
#include "platform/render/components.h"

namespace platform {
class Animator;
class IkReach;
}   // namespace platform

namespace characters {

// A low-poly articulated character. Its pose comes from the Animator on its object or an ancestor,
// the banner from an enabled IkReach there.
class CharacterRenderer : public platform::render::DrawSource {
public:
    int skin = 0;   // read by its leader every frame: first
    bool soldierCap = false;
    bool blobShadow = true;
    // Held once for all the characters that wear the same: a crowd's thousands share a handful.
    platform::Shared<std::string> look =
        std::string("leader");   // "leader" (skin = leader skin), "fan", "crowd", "meter" (skin 0..2)
    platform::Shared<std::vector<std::string>> overlays;   // laid over the skin in order, before the soldier cap
    platform::Color trailColor{0, 0, 0, 0};   // a stream of puffs behind the character; none while alpha is 0
    template <class V> void fields(V& v) {
        v("look", look);
        v("skin", skin);
        v("soldierCap", soldierCap);
        v("blobShadow", blobShadow);
        v("overlays", overlays);
        v("trailColor", trailColor);
    }
    CharacterRenderer();
    // Set through these, a change is counted for every character at once: code that keeps what it
    // last put on many characters (a crowd's leaders) looks again only after one.
    void setSkin(int index) {
        skin = index;
        ++lookWrites_;
    }
    void setSoldierCap(bool on) {
        soldierCap = on;
        ++lookWrites_;
    }
    static std::uint64_t lookWrites() { return lookWrites_; }
    // How many skins its look has: `skin` picks one of them (wrapping or clamped past the end).
    int skinCount() const;
    CharacterRenderer(const CharacterRenderer&) = delete;   // dissolve_ points into itself
    CharacterRenderer& operator=(const CharacterRenderer&) = delete;
    // The character's own material: its "_DissolveValue" dissolves this character alone. Made
    // when first asked for: a crowd of thousands only ever needs the dissolve, one float each.
    platform::render::Material& material(int index = 0);
    // Its "_DissolveValue", to read and change in place: a dissolving crowd writes one a leader
    // every frame, and a lookup by name costs more than the dissolve.
    float& dissolve() { return *dissolve_; }
    CharacterLook resolvedLook() const;
    void collect(platform::render::Frame& frame) const override;

private:
    // The rig this character was last drawn with, and what it was resolved from: a character
    // looks its look up again only when one of these changed, not every frame.
    struct ResolvedRig {
        std::uint64_t looksVersion = ~0ull;
        platform::Shared<std::string> look;
        platform::Shared<std::vector<std::string>> overlays;
        int skin = 0;
        bool soldierCap = false, holdsBanner = false;
        const std::string* state = nullptr;   // interned: the same name is the same pointer
        platform::render::RigModelId model = 0;
        platform::render::RigClipId clip = 0;
        // The animator and the reach over this object, found again when the world's structure changed.
        std::uint64_t structure = 0;
        const platform::Animator* animator = nullptr;
        const platform::IkReach* reach = nullptr;
    };
    void resolveRig(bool holdsBanner, const std::string& state) const;
    mutable ResolvedRig rig_;
    // Where it stands, kept between frames: a character that has not moved in its group (a crowd
    // walking, or waiting on the road) is not placed again.
    mutable platform::KeptPlacement placed_;
    static inline platform::ClassWide<std::uint64_t> lookWrites_{0};   // starts anew with each run, as in a new process
    float dissolveValue_ = 0;   // the dissolve while no material was asked for
    float* dissolve_ = &dissolveValue_;   // then own_'s entry: a map's entries stay put
    std::unique_ptr<platform::render::Material> own_;
};

}   // namespace characters
