// src/shell/core_loop_ui.cpp
#include "shell/core_loop_ui.h"

#include <algorithm>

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
    if (!hasAdvanced) advanceAndReport();   // a page hidden and shown again has advanced already
    HapticManager::instance->playTheSoftHaptics();
}

std::vector<std::pair<std::string_view, int>> CoreLoopUi::advance() {
    hasAdvanced = true;
    return LevelingSystem::instance->progressAdvance();
}

void CoreLoopUi::report() {
    // The level number has already moved on: the report names the level that comes next.
    Engine::current().analytics().levelFinished(true, 0, levelName(LevelLoader::levelNumberShown()));
}

void CoreLoopUi::advanceAndReport() {
    const auto writes = advance();
    if (!writes.empty()) Engine::current().store().setMany(writes);
    report();
}

void CoreLoopUi::settleOnQuit() {
    CoreLoopUi* loop = instance.get();
    if (!loop || !Engine::exists()) return;
    ProgressStore& store = Engine::current().store();
    std::vector<std::pair<std::string_view, int>> writes;
    bool reportWin = false;
    int diamonds = DiamondRewardSystem::takeFlyingDiamonds();   // NEXT was pressed: those in the air
    if (loop->hasWon) {
        if (!loop->hasAdvanced) {
            writes = loop->advance();
            reportWin = true;
        }
        if (!loop->hasPaid && DiamondRewardSystem::instance) {
            loop->hasPaid = true;
            diamonds = saturatingAdd(diamonds, std::max(0, DiamondRewardSystem::instance->returnTheDiamonds()));
        }
    }
    if (diamonds > 0) writes.emplace_back(keys::kDiamonds, saturatingAdd(store.getInt(keys::kDiamonds), diamonds));
    if (!writes.empty()) store.setMany(writes);
    if (reportWin) loop->report();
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
    if (isWinButton && !hasPaid) {
        hasPaid = true;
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
