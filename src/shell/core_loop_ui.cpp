// src/shell/core_loop_ui.cpp
#include "shell/core_loop_ui.h"

#include "platform/core/log.h"
#include "platform/engine.h"
#include "shell/diamond_reward_system.h"
#include "shell/haptic_manager.h"
#include "shell/level_loader.h"
#include "shell/leveling_system.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

// The first end of a level is its end: once lost, no win can follow (no progress advance, no
// completed report), and once won, no loss can open its panel over the win or report again.
void CoreLoopUi::onWinningGame() {
    if (hasWon || hasLost) return;
    hasWon = true;
    startSequence(winSequence());
}

void CoreLoopUi::onLoosingGame() {
    if (hasLost || hasWon) return;
    hasLost = true;
    startSequence(looseSequence());
}

Sequence CoreLoopUi::winSequence() {
    co_await waitSeconds(2);
    WinPanel->setActive(true);
    hudCanvas->setActive(false);
    LevelingSystem::instance->UpdatePlayerProgress();
    Engine& engine = Engine::current();
    // The level number has already moved on: the report names the level that comes next.
    engine.analytics().levelFinished(true, 0, levelName(LevelLoader::levelNumberShown()));
    HapticManager::instance->playTheSoftHaptics();
}

Sequence CoreLoopUi::looseSequence() {
    co_await waitSeconds(0.5);
    deathPanel->setActive(true);
    hudCanvas->setActive(false);
    HapticManager::instance->playTheSoftHaptics();
    Engine& engine = Engine::current();
    engine.analytics().levelFinished(false, 0, levelName(LevelLoader::levelNumberShown()));
}

void CoreLoopUi::restartTheLevel(bool isWinButton) {
    if (hasRestarted) return;
    hasRestarted = true;
    HapticManager::instance->playTheSoftHaptics();
    if (isWinButton) {
        const int amount = DiamondRewardSystem::instance->returnTheDiamonds();
        if (amount >= 1) {
            DiamondRewardSystem::instance->spawnDiamonds(amount);
            startSequence(restartSequence(2));
            log::info("RewardingGEms");
            return;
        }
    }
    startSequence(restartSequence(0.01f));
}

Sequence CoreLoopUi::restartSequence(float delay) {
    co_await waitSeconds(delay);
    // Diamonds still flying were paid for: credit them now, so the total rises by the whole reward.
    DiamondRewardSystem::settleFlyingDiamonds();
    Engine& engine = Engine::current();
    if (commonLevel) engine.world().destroy(*commonLevel);
    engine.scenes().loadScene(0);
}

void StartTheGame::hideUiOnFirstClick() {
    if (firstClick) return;
    firstClick = true;
    for (auto& o : objectsTohide)
        if (o) o->setActive(false);
}

void PlayFromAnyScene::onEnable() {
    if (!CoreLoopUi::instance) Engine::current().scenes().loadScene(0);
}

}   // namespace shell
