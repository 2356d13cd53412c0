// src/characters/behaviours.cpp
#include "characters/behaviours.h"

#include "characters/character.h"
#include "characters/character_renderer.h"
#include "platform/anim/animator.h"
#include "platform/scene/registry.h"

namespace characters {

// Registers the renderer type under its name and gives the animators their list of clip names,
// built from animationStates() so both agree.
void registerBehaviours() {
    platform::Registry::registerType<CharacterRenderer>("CharacterRenderer");
    platform::Animator::setStatesWithClips({animationStates().begin(), animationStates().end()});
}

}   // namespace characters
