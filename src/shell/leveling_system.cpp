// src/shell/leveling_system.cpp
#include "shell/leveling_system.h"

#include <vector>

#include "platform/engine.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

void LevelingSystem::awake() {
    if (Engine::current().store().getInt(keys::kStart, 0) == 0) OneTimeInitializier();
    instance = this;
}

// Only the keys the store lacks take their first-start value: a store whose "start" row was lost
// (damaged, dropped) still holds the player's other keys, and they are kept.
void LevelingSystem::OneTimeInitializier() {
    ProgressStore& store = Engine::current().store();
    const std::pair<std::string_view, int> defaults[] = {
        {keys::kCurrentLevel, 1}, {keys::kNextLevel, 2}, {keys::kDiamonds, 0},   {keys::kColor, 0}, {keys::kSound, 1},
        {keys::kVibration, 1},    {keys::kBest, 0},      {keys::kSceneIndex, 1}, {keys::kLeader, 0}};
    std::vector<std::pair<std::string_view, int>> writes;
    for (const auto& d : defaults)
        if (!store.hasKey(d.first)) writes.push_back(d);
    writes.emplace_back(keys::kStart, 1);
    store.setMany(writes);
}

void LevelingSystem::start() {
    if (CurrentLevelText) CurrentLevelText->setText(std::to_string(LevelLoader::levelNumberShown()));
}

void LevelingSystem::update() {
    Engine& engine = Engine::current();
    if (!developmentKeys || !engine.input().keyDown('N')) return;
    UpdatePlayerProgress();
    // The development key leads to the next level: the shell goes first, as in a restart, so the
    // loader scene's new loader finds no live one and loads the level now stored.
    if (CoreLoopUi::instance && CoreLoopUi::instance->commonLevel)
        engine.world().destroy(*CoreLoopUi::instance->commonLevel);
    engine.scenes().loadScene(0);
}

void LevelingSystem::UpdatePlayerProgress() {
    const auto writes = progressAdvance();
    if (!writes.empty()) Engine::current().store().setMany(writes);
}

std::vector<std::pair<std::string_view, int>> LevelingSystem::progressAdvance() {
    ProgressStore& store = Engine::current().store();
    const int totalLevels = LevelLoader::instance->totalLevels;
    // A run of --level N moves on through the levels from N, as the stored progress would, and
    // leaves the stored level counters alone (the diamonds a win pays are kept all the same).
    if (LevelLoader::playedLevel > 0) {
        const int played = LevelLoader::playedLevel;
        const bool hasNext =
            played >= 1 && played < totalLevels && played + 1 < Engine::current().scenes().sceneCount();
        LevelLoader::playedLevelNumber = saturatingAdd(LevelLoader::levelNumberShown(), 1);
        LevelLoader::playedLevel = hasNext ? played + 1 : 1;
        return {};
    }
    // A stored index outside the level scenes (0, negative, past the last) starts the campaign
    // over; the counters stop at INT_MAX rather than overflow.
    const int sceneIndex = store.getInt(keys::kSceneIndex);
    const int nextScene = sceneIndex >= 1 && sceneIndex < totalLevels ? sceneIndex + 1 : 1;
    return {{keys::kCurrentLevel, saturatingAdd(store.getInt(keys::kCurrentLevel), 1)},
            {keys::kNextLevel, saturatingAdd(store.getInt(keys::kNextLevel), 1)},
            {keys::kColor, saturatingAdd(store.getInt(keys::kColor), 1)},
            {keys::kSceneIndex, nextScene}};
}

}   // namespace shell
