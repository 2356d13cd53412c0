// src/endings/the_ending_stair.cpp
#include "endings/the_ending_stair.h"

#include "endings/the_ending_stair_visuals.h"
#include "meter/player_state.h"
#include "platform/core/random.h"
#include "platform/engine.h"
#include "shell/diamond_reward_system.h"
#include "shell/haptic_manager.h"

namespace endings {

using namespace platform;

void TheEndingStair::start() {
    if (stepLabel) showWorldText(*stepLabel, labelText());
    if (!allFormations.empty()) {
        // The empty check comes first because an empty list has no index to draw. A null entry can
        // still be drawn, and the step then shows no formation.
        const int r = Random::rangeInt(static_cast<int>(allFormations.size()));
        if (allFormations[r]) allFormations[r]->setActive(true);
    }
}

// A won run is finished: the victory turn may swing the runner's body onto further steps, and
// they stay as they are.
void TheEndingStair::onCollisionEnter(Collision& collision) {
    const meter::PlayerState* runner = collision.object().getComponentInParent<meter::PlayerState>();
    if (!runner || runner->hasWon || hasActivated) return;
    // The flag belongs to this step alone, so repeated contacts with it do nothing, while another
    // step still reports its own amount: touching X2 and then X3 sends 2, then 3.
    hasActivated = true;
    if (meshRend) showMaterial(*meshRend, collectedColor);
    shell::DiamondRewardSystem::instance->setTheMultiplierFactor(amount);
    shell::HapticManager::instance->playTheLightHaptics();
    for (auto& confetti : allConfettis) {
        if (!confetti) continue;
        confetti->setActive(true);
        // The delay leaves the confetti 3 seconds on show before its object goes.
        Engine::current().world().destroy(*confetti, 3);
    }
}

void EndOfStair::onTriggerEnter(Collider& other) {
    meter::PlayerState* runner = other.object().getComponentInParent<meter::PlayerState>();
    if (!runner || hasChecked) return;
    // Marked before the comparison, so a zone that lets the runner pass is used up too.
    hasChecked = true;
    // With the meter at 55, a zone of 40 lets the runner by and one of 60 wins; an equal value
    // wins as well.
    if (amount >= runner->returnCurrentAmount()) runner->triggerWin();
}

}   // namespace endings
