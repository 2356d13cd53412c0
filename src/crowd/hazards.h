// src/crowd/hazards.h - things on the road: obstacles that kill leaders, murderers that restart the
// level, and wall markers.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace crowd {

// Kills every leader that runs into it, of either side.
class KillerObstacle : public platform::Behaviour {
public:
    void onTriggerEnter(platform::Collider& other) override;
};

// Reloads the level that is playing when something tagged "Player" touches it.
class Murderer : public platform::Behaviour {
public:
    void onTriggerEnter(platform::Collider& other) override;
};

// Marks a wall; its solid collider does the stopping.
class Walls : public platform::Behaviour {};

}   // namespace crowd
