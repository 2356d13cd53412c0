// src/endings/coin_moving_ui.cpp
#include "endings/coin_moving_ui.h"

#include "platform/core/time.h"
#include "platform/engine.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"

namespace endings {

using namespace platform;

RUNNER_COMPONENT(CoinMovingUi);

Sequence CoinMovingUi::delayToMove() {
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
        here = distance <= step || distance == 0 ? target : here + toTarget / distance * step;
        transform().setPosition(here);
    }
    if (glm::distance(here, target) <= kArrivalDistance && !isDead) {
        isDead = true;
        ProgressStore& store = Engine::current().store();
        store.setInt(shell::keys::kDiamonds, saturatingAdd(store.getInt(shell::keys::kDiamonds), 1));
        shell::HapticManager::instance->playTheLightHaptics();
        onArrived.invoke();
        Engine::current().world().destroy(object());
    }
}

int CoinMovingUi::settleAllInFlight() {
    std::vector<CoinMovingUi*> coins;
    Engine::current().world().findAll(coins);
    int count = 0;
    for (CoinMovingUi* c : coins) {
        if (c->isDead) continue;
        c->isDead = true;
        ++count;
    }
    if (count > 0) {
        ProgressStore& store = Engine::current().store();
        store.setInt(shell::keys::kDiamonds, saturatingAdd(store.getInt(shell::keys::kDiamonds), count));
    }
    return count;
}

}   // namespace endings
