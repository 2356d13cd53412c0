// src/endings/coin_moving_ui.cpp
#include "endings/coin_moving_ui.h"

#include "platform/core/time.h"
#include "platform/engine.h"
#include "shell/diamond_reward_system.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"

namespace endings {

using namespace platform;

// While in the air, a diamond answers the restart's settling: it counts as arrived, and the shell
// pays all of them in one write.
void CoinMovingUi::onEnable() {
    settleToken_ = shell::DiamondRewardSystem::OnSettleFlyingDiamonds.subscribe(this, [this](int& settled) {
        // An arrived diamond has already added itself to the store, so counting it here would pay
        // it twice.
        if (isDead) return;
        isDead = true;
        ++settled;
    });
    startSequence(delayToMove());
}

void CoinMovingUi::onDisable() { shell::DiamondRewardSystem::OnSettleFlyingDiamonds.unsubscribe(settleToken_); }

Sequence CoinMovingUi::delayToMove() {
    // Only the flight waits for this: update runs meanwhile, and scene data that presets canMove
    // skips the wait.
    co_await waitSeconds(delay);
    canMove = true;
}

void CoinMovingUi::update() {
    const Vec3 target = toTransform->position();
    Vec3 here = transform().position();
    if (canMove) {
        const Vec3 toTarget = target - here;
        const float distance = glm::length(toTarget);
        const float step = speed * Time::deltaTime;
        // Lands exactly on the target when the step would reach or pass it, and never divides by a
        // zero distance. At speed 10 a 0.02 s frame moves it 0.2.
        here = distance <= step || distance == 0 ? target : here + toTarget / distance * step;
        transform().setPosition(here);
    }
    // Checked outside canMove, so a diamond that starts within 5 of the target arrives before its
    // delay ends. After a settling, isDead leaves the payment to the shell.
    if (glm::distance(here, target) <= kArrivalDistance && !isDead) {
        isDead = true;
        ProgressStore& store = Engine::current().store();
        // Saturating, so a total at the int limit stays there instead of wrapping.
        store.setInt(shell::keys::kDiamonds, saturatingAdd(store.getInt(shell::keys::kDiamonds), 1));
        shell::HapticManager::instance->playTheLightHaptics();
        onArrived.invoke();
        Engine::current().world().destroy(object());
    }
}

}   // namespace endings
