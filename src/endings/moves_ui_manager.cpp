// src/endings/moves_ui_manager.cpp
#include "endings/moves_ui_manager.h"

#include <algorithm>
#include <string>

#include "endings/danger_effect.h"
#include "platform/engine.h"
#include "shell/audio_manager.h"
#include "shell/core_loop_ui.h"

namespace endings {

using namespace platform;

void MovesUiManager::increaseTheMovesCount(int amount) {
    availableMoves = amount;
    DangerEffect::instance->stopTheEffect();
}

void MovesUiManager::decreaseTheMoves() {
    if (availableMoves >= 1) --availableMoves;
    shell::AudioManager::playEffect(moveLostSound);
    // Taking the last move already starts the countdown: from 1 the count drops to 0 and passes
    // this test in the same call.
    if (availableMoves <= 0) startSequence(gameOverWithDelay());
}

Sequence MovesUiManager::gameOverWithDelay() {
    co_await waitSeconds(2);
    // Tested again after the wait, so a grant of 3 moves made meanwhile calls off the loss.
    if (availableMoves <= 0) shell::CoreLoopUi::instance->onLoosingGame();
}

void MovesCountLabel::update() {
    if (!moves) return;
    const int left = std::max(0, moves->returnTheAvailableMoves());
    // shown_ starts at -1 and left is at least 0, so the first update with a manager gets past
    // this.
    if (left == shown_) return;
    if (auto* text = object().getComponent<platform::ui::Text>()) text->setText(prefix + std::to_string(left));
    shown_ = left;
}

}   // namespace endings
