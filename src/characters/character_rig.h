// src/characters/character_rig.h - a character look as a rigged model and its animation states
// as baked clips: every part of the character is a bone, so a clip frame is the parts' transforms
// in that pose. Both are built on first use and kept, so a crowd of thousands in a few looks builds
// a handful of models once.
#pragma once
#include <string_view>

#include "characters/character.h"
#include "platform/render/rig.h"

namespace characters {

using platform::render::RigClipId;
using platform::render::RigDraw;
using platform::render::RigModelId;

// The model of `look`, with the banner in its hands when `holdsBanner` (its own model: the banner's
// parts are bones of it). The same look gives the same id for the rest of the run.
RigModelId characterModel(const CharacterLook& look, bool holdsBanner);
// The clip of the animation state `state` for a model of characterModel: looping states loop,
// "Death" falls and holds; a name with no clip plays "Idle". 0 for a model it did not make.
RigClipId characterClip(RigModelId model, std::string_view state);
// Both for a character as CharacterDraw describes it, posed at its state time.
RigDraw characterRig(const CharacterDraw& character);

// What a model of characterModel was made from, and the state a clip of characterClip plays, for
// tools that describe a frame in words; nullptr and "" for ids made elsewhere.
struct CharacterModelSource {
    CharacterLook look;
    bool holdsBanner = false;
};
const CharacterModelSource* characterModelSource(RigModelId model);
std::string_view characterClipState(RigClipId clip);

}   // namespace characters
