// src/endings/level_progress_manager.h - the progress bar of a crowd level: how far the group is,
// measured against the White House.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/ui/widgets.h"

namespace endings {

class LevelProgressManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<LevelProgressManager> instance;

    platform::Ref<platform::ui::Slider> slider;
    template <class V> void fields(V& v) { v("slider", slider); }
    std::string sceneProblem() const { return slider ? "" : "field 'slider': must name the progress Slider"; }

    // |group position| / |White House position|, as computed; the slider clamps it to its range.
    void UpdateTheProgress();

    void awake() override { instance = this; }
    void update() override;
};

}   // namespace endings
