// src/endings/level_progress_manager.cpp
#include "endings/level_progress_manager.h"

#include <glm/geometric.hpp>

#include "endings/white_house.h"
#include "movement/player_movement.h"
#include "platform/engine.h"

namespace endings {

using movement::PlayerMovement;

// Sets the progress slider each frame from two distances to the world origin: a group at 30 and a
// house at 120 give 0.25.
void LevelProgressManager::update() {
    if (PlayerMovement::instance) UpdateTheProgress();   // a meter level has no group
}

void LevelProgressManager::UpdateTheProgress() {
    // The whole position counts, sideways and height included.
    const float group = glm::length(PlayerMovement::instance->object().position());
    const float house = glm::length(WhiteHouse::instance->object().position());
    slider->setValue(group / house);
}

}   // namespace endings
