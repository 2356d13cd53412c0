// src/shell/level_loader.cpp
#include "shell/level_loader.h"

#include "platform/engine.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

void LevelLoader::awake() {
    if (instance && instance.get() != this) {
        Engine::current().world().destroy(object());
        return;
    }
    instance = this;
    Engine::current().world().keepAlive(object());
    startSequence(LoadLevel());
}

int LevelLoader::levelToLoad() const {
    Engine& engine = Engine::current();
    int index = playedLevel > 0 ? playedLevel : isDebug ? levelIndex : engine.store().getInt(keys::kSceneIndex);
    // A stored index from an older build, or 0 after a damaged store, must still reach a level;
    // the store is left as it is and the next win's wrap mends it.
    if (index < 1 || index >= engine.scenes().sceneCount()) index = 1;
    return index;
}

int LevelLoader::levelNumberShown() {
    if (playedLevel > 0) return playedLevelNumber > 0 ? playedLevelNumber : playedLevel;
    return Engine::current().store().getInt(keys::kCurrentLevel);
}

Sequence LevelLoader::LoadLevel() {
    co_await waitSeconds(0.1);
    Engine& engine = Engine::current();
    auto load = engine.scenes().loadSceneAsync(levelToLoad());
    while (!load->isDone) co_await nextFrame();
    if (loadingScreen) loadingScreen->setActive(false);
    engine.analytics().levelStarted(levelName(levelNumberShown()));
}

}   // namespace shell
