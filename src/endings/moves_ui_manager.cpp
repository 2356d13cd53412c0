// src/endings/moves_ui_manager.cpp
#include "endings/moves_ui_manager.h"

#include "endings/danger_effect.h"
#include "platform/engine.h"
#include "shell/core_loop_ui.h"

namespace endings {

using namespace platform;

RUNNER_COMPONENT(MovesUiManager);
RUNNER_CLASS_RESET(MovesUiManager, MovesUiManager::instance = nullptr);

void MovesUiManager::increaseTheMovesCount(int amount) {
    availableMoves = amount;
    DangerEffect::instance->stopTheEffect();
}

void MovesUiManager::decreaseTheMoves() {
    if (availableMoves >= 1) --availableMoves;
    if (availableMoves <= 0) startSequence(gameOverWithDelay());
}

Sequence MovesUiManager::gameOverWithDelay() {
    co_await waitSeconds(2);
    if (availableMoves <= 0) shell::CoreLoopUi::instance->onLoosingGame();
}

}  // namespace endings
