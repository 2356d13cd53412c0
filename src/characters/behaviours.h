// src/characters/behaviours.h - the characters' behaviours, registered by app::registerGameBehaviours.
#pragma once

namespace characters {

// Registers CharacterRenderer and names the animation states that have a clip to the animators.
void registerBehaviours();

}   // namespace characters
