// src/crowd/hazards.cpp
#include "crowd/hazards.h"

#include "crowd/the_leader.h"
#include "platform/engine.h"

namespace crowd {

using namespace platform;

void KillerObstacle::onTriggerEnter(Collider& other) {
    if (TheLeader* leader = other.object().getComponent<TheLeader>()) leader->killedByOpponent();
}

void Murderer::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    // The level's restart (WinLoseCondition::Restart, which the endings above us own): the scene
    // playing now, again, with the immediate load; no loss, no progress change.
    SceneManager& scenes = Engine::current().scenes();
    scenes.loadScene(scenes.activeBuildIndex());
}

}   // namespace crowd
