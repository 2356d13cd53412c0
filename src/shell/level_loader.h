// src/shell/level_loader.h - the loader scene's loader: survives scene loads, loads the stored level.
#pragma once
#include "platform/scene/fields.h"

namespace shell {

class LevelLoader : public platform::Behaviour {
public:
    static inline platform::ClassSlot<LevelLoader> instance;
    // --level N: the build index this run plays instead of the stored one. It outlives the loader
    // (a restart makes a new one), so RETRY replays it and a win moves it on; the stored level
    // counters are left as they are.
    static inline platform::ClassWide<int> playedLevel{0};   // 0: the stored progress decides
    // The number shown for the played level once a win has moved it on: it counts on past the
    // last level, as "CURRENTLEVEL" does while "SCENEX" wraps (0: the build index itself).
    static inline platform::ClassWide<int> playedLevelNumber{0};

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
    // The build index to load: the played level, levelIndex or "SCENEX", or 1 when that names no
    // level scene.
    int levelToLoad() const;
    // The number on the level label and in the level reports: the played level's, else "CURRENTLEVEL".
    static int levelNumberShown();
};

}   // namespace shell
