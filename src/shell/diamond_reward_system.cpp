// src/shell/diamond_reward_system.cpp
#include "shell/diamond_reward_system.h"

#include "platform/core/random.h"
#include "platform/engine.h"
#include "shell/core_loop_ui.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

// Keeps a level's diamond count and a multiplier, shows their product as the reward, and pays
// diamonds out as flying copies of a template object. Both setters ask isClosed first, so neither
// factor moves once the core loop reports a win; with no core loop instance the account stays
// open. Diamonds in flight are settled through an event whose listeners add themselves to a shared
// tally.
bool DiamondRewardSystem::isClosed() const { return CoreLoopUi::instance && CoreLoopUi::instance->hasWon; }

void DiamondRewardSystem::setTheDiamondsAmount(int amount) {
    if (isClosed()) return;
    // Pick-ups add up, while the multiplier below is replaced: 10 and then 5 diamonds at
    // multiplier 3 show +45.
    diamonds += amount;
    showTheReward();
}

void DiamondRewardSystem::setTheMultiplierFactor(int amount) {
    if (isClosed()) return;
    multiplyer = amount;
    showTheReward();
}

void DiamondRewardSystem::showTheReward() {
    if (diamondCollectedText)
        diamondCollectedText->setText(std::string("+").append(std::to_string(returnTheDiamonds())));
}

void DiamondRewardSystem::spawnDiamonds(int amount) {
    HapticManager::instance->playTheSoftHaptics();
    panel->setActive(false);
    nextButton->setActive(false);
    // Only the excess is credited here: 120 diamonds store 70 at once and leave 50 to fly.
    if (amount > kMostFlyingDiamonds) {
        ProgressStore& store = Engine::current().store();
        store.setInt(keys::kDiamonds, saturatingAdd(store.getInt(keys::kDiamonds), amount - kMostFlyingDiamonds));
        amount = kMostFlyingDiamonds;
    }
    if (amount < 1) return;
    World& world = Engine::current().world();
    SceneObject& original = *flyingDiamond;
    const Vec3 origin = original.position();
    for (int i = 0; i < amount; ++i) {
        SceneObject& copy = world.clone(original, original.parent());
        const float rx = Random::range(coinMin, coinMax);
        const float ry = Random::range(coinMin, coinMax);
        copy.setPosition({origin.x + rx, origin.y + ry, 0});
        copy.setActive(true);
    }
}

int DiamondRewardSystem::takeFlyingDiamonds() {
    // Passed by reference, so the listeners' increments land in this local; with no listeners it
    // stays 0.
    int settled = 0;
    OnSettleFlyingDiamonds.invoke(settled);
    return settled;
}

int DiamondRewardSystem::settleFlyingDiamonds() {
    const int settled = takeFlyingDiamonds();
    if (settled > 0) {
        ProgressStore& store = Engine::current().store();
        store.setInt(keys::kDiamonds, saturatingAdd(store.getInt(keys::kDiamonds), settled));
    }
    return settled;
}

}   // namespace shell
