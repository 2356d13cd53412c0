// src/meter/gameplay_ui_feedback.cpp
#include "meter/gameplay_ui_feedback.h"

#include "platform/engine.h"
#include "platform/tween/tween.h"

namespace meter {

using namespace platform;

// Shows a right or wrong popup by cloning the matching template under the same parent, then
// shrinking and destroying the copy, which leaves the template ready for the next call.
void GameplayUiFeedback::showWrongOrRightText(bool isCorrect) {
    Ref<SceneObject>& templ = isCorrect ? correctText : wrongText;
    if (!templ) return;
    World& world = Engine::current().world();
    SceneObject& popup = world.clone(*templ, templ->parent());
    popup.setActive(true);
    startSequence(shrinkLater(popup));
    world.destroy(popup, 2);
}

Sequence GameplayUiFeedback::shrinkLater(Ref<SceneObject> popup) {
    co_await waitSeconds(1.4);
    // The shrink ends at 1.4 + 0.4 = 1.8 s, before the removal at 2 s; the check covers a popup
    // that went earlier.
    if (popup) tween::scale(*popup, 0, 0.4f);
}

}   // namespace meter
