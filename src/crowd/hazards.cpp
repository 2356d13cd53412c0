// src/crowd/hazards.cpp
#include "crowd/hazards.h"

#include "crowd/the_leader.h"
#include "endings/win_lose_condition.h"
#include "platform/engine.h"

namespace crowd {

using namespace platform;

RUNNER_COMPONENT(KillerObstacle);
RUNNER_COMPONENT(Murderer);
RUNNER_COMPONENT(Walls);

void KillerObstacle::onTriggerEnter(Collider& other) {
    if (TheLeader* leader = other.object().getComponent<TheLeader>()) leader->killedByOpponent();
}

void Murderer::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    // The level's restart: the scene playing now, again, at once; no loss, no progress change.
    endings::WinLoseCondition::Restart();
}

}   // namespace crowd
