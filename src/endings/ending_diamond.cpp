// src/endings/ending_diamond.cpp
#include "endings/ending_diamond.h"

#include "meter/player_state.h"
#include "platform/engine.h"
#include "shell/diamond_reward_system.h"

namespace endings {

using namespace platform;

void EndingDiamond::onTriggerEnter(Collider& other) {
    World& world = Engine::current().world();
    // A won runner picks up nothing more: the diamonds its victory turn touches stay where they lie.
    const meter::PlayerState* runner = other.object().getComponentInParent<meter::PlayerState>();
    if (runner && !runner->hasWon && !hasPicked) {
        hasPicked = true;
        if (fxToSpawn) {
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
