// src/endings/ending_diamond.cpp
#include "endings/ending_diamond.h"

#include "meter/player_state.h"
#include "platform/engine.h"
#include "shell/diamond_reward_system.h"

namespace endings {

using namespace platform;

// Settles a diamond's first contact that counts: touched by something under a PlayerState, it adds
// one to the reward and is destroyed. hasPicked bars a second payment.
void EndingDiamond::onTriggerEnter(Collider& other) {
    World& world = Engine::current().world();
    if (other.object().getComponentInParent<meter::PlayerState>() && !hasPicked) {
        hasPicked = true;
        if (fxToSpawn) {
            // Detached first, or the effect would go with its parent below; alone it lasts 2
            // seconds.
            fxToSpawn->detach();
            fxToSpawn->setActive(true);
            world.destroy(*fxToSpawn, 2);
        }
        shell::DiamondRewardSystem::instance->setTheDiamondsAmount(1);
        world.destroy(object());
    }
    // Two diamonds that touch each other vanish uncounted.
    if (other.object().getComponent<EndingDiamond>() && !hasPicked) {
        hasPicked = true;
        object().setActive(false);
    }
}

}   // namespace endings
