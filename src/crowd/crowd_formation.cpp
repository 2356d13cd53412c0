// src/crowd/crowd_formation.cpp
#include "crowd/crowd_formation.h"

#include "crowd/the_crowd.h"
#include "shell/haptic_manager.h"

namespace crowd {

using namespace platform;

SceneObject& CrowdFormation::addCrowdToTeam(Vec3 pos) {
    SceneObject& leader = World::current().clone(*leaderTemplate, pos, leadersHolder.get());
    leader.setActive(true);
    // Has to follow the clone, so that the new leader is there when the animations are matched.
    playerMovement_->matchAllAnimations();
    return leader;
}

void CrowdFormation::onTriggerEnter(Collider& other) {
    TheCrowd* crowd = other.object().getComponentInParent<TheCrowd>();
    // Returns ahead of the destroy at the end, so a crowd already with a leader stays in the
    // world.
    if (!crowd || crowd->checkIfAlreadyWithALeader()) return;
    if (crowd->checkIfIsFan()) {
        crowd->OnJoiningTheLeader();
        crowd->object().setParent(&object());
        addCrowdToTeam(crowd->object().position());
        shell::HapticManager::instance->playTheSoftHaptics();
    }
    // Reached by fans and non-fans alike; a fan's position has been used for its new leader by
    // now.
    World::current().destroy(crowd->object());
}

}   // namespace crowd
