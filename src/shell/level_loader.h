// src/shell/level_loader.h - the loader scene's loader: survives scene loads, loads the stored level.
#pragma once
#include "platform/scene/registry.h"

namespace shell {

class LevelLoader : public platform::Behaviour {
public:
    static inline platform::Ref<LevelLoader> instance;

    platform::Ref<platform::SceneObject> loadingScreen;   // must lie under the kept shell object
    int levelIndex = 1;
    int totalLevels = 1;
    bool isDebug = false;
    template <class V> void fields(V& v) {
        v("loadingScreen", loadingScreen);
        v("levelIndex", levelIndex);
        v("totalLevels", totalLevels);
        v("isDebug", isDebug);
    }

    void awake() override;
    platform::Sequence LoadLevel();
    // The build index to load: levelIndex or "SCENEX", or 1 when that names no level scene.
    int levelToLoad() const;
};

}   // namespace shell
