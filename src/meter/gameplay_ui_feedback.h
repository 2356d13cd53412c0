// src/meter/gameplay_ui_feedback.h - a short "right" or "wrong" popup that shrinks away.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace meter {

class GameplayUiFeedback : public platform::Behaviour {
public:
    static inline platform::ClassSlot<GameplayUiFeedback> instance;
    platform::Ref<platform::SceneObject> correctText;   // inactive popup templates, placed where
    platform::Ref<platform::SceneObject> wrongText;   // their popups appear
    template <class V> void fields(V& v) {
        v("correctText", correctText);
        v("wrongText", wrongText);
    }
    template <class V> static void operations(V& v) {
        v("showWrongOrRightText", &GameplayUiFeedback::showWrongOrRightText);
    }

    void awake() override { instance = this; }
    // Bound to scene events: a copy of the template shows for 1.4 s, shrinks, and is gone at 2 s.
    void showWrongOrRightText(bool isCorrect);

private:
    platform::Sequence shrinkLater(platform::Ref<platform::SceneObject> popup);
};

}   // namespace meter
