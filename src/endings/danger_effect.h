// src/endings/danger_effect.h - the out-of-moves warning: an overlay image filling up over a given
// time, shown with a text, until moves are granted again.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/widgets.h"

namespace endings {

// On an object carrying the overlay Image.
class DangerEffect : public platform::Behaviour {
public:
    static inline platform::ClassSlot<DangerEffect> instance;
    float timeToFill = 1;
    bool canFill = false;
    platform::Ref<platform::ui::Image> myImage;   // its own image, taken before the first frame
    platform::Ref<platform::SceneObject> textOutOFMoves;   // shown while the warning runs
    template <class V> void fields(V& v) { v("textOutOFMoves", textOutOFMoves); }
    template <class V> static void operations(V& v) {
        v("startingTheEffect", &DangerEffect::startingTheEffect);
        v("stopTheEffect", &DangerEffect::stopTheEffect);
    }

    void awake() override { instance = this; }
    void start() override;
    void update() override;
    // Ignored while a warning runs (it keeps its duration and fill).
    void startingTheEffect(float duration);
    void stopTheEffect();
};

}   // namespace endings
