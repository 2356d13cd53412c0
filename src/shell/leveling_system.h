// src/shell/leveling_system.h - first-start defaults, the level label, and advancing the progress.
#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/ui/widgets.h"

namespace shell {

class LevelingSystem : public platform::Behaviour {
public:
    static inline platform::ClassSlot<LevelingSystem> instance;
    // The key N skips a level: a development hook, on only where it is asked for (the headless
    // game, the window game with --dev-keys or a debug build, the page under its tests). Set once
    // the run's engine is made: a new engine starts with it off.
    static inline platform::ClassWide<bool> developmentKeys{false};

    platform::Ref<platform::ui::Text> CurrentLevelText;
    platform::Ref<platform::ui::Text> nextLevelText;   // kept for the scene; nothing writes it
    int totalLevel = 0;   // kept for the scene; the wrap uses the loader's
    template <class V> void fields(V& v) {
        v("CurrentLevelText", CurrentLevelText);
        v("nextLevelText", nextLevelText);
        v("totalLevel", totalLevel);
    }

    void awake() override;
    void start() override;
    void update() override;

    // The first-start values of the keys the store lacks, and "start" = 1, in one commit with
    // "start" written last, so a store marked as filled always holds every key; a key already
    // there keeps its value.
    void OneTimeInitializier();
    // "CURRENTLEVEL", "NEXTLEVEL", "COLOR" and "SCENEX" each + 1 (the counters saturating at INT_MAX),
    // "SCENEX" wrapping to 1 after the loader's totalLevels and mended to 1 when it was outside
    // 1..totalLevels; all four in one commit so they always move together.
    void UpdatePlayerProgress();
    // The writes UpdatePlayerProgress commits, for a caller that commits them with others in one
    // write (a quit settling a win). A run of --level N moves on here and writes nothing.
    std::vector<std::pair<std::string_view, int>> progressAdvance();
};

}   // namespace shell
