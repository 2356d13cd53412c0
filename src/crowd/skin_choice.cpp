// src/crowd/skin_choice.cpp
#include "crowd/skin_choice.h"

#include "characters/character_renderer.h"
#include "movement/player_movement.h"
#include "platform/engine.h"
#include "platform/tween/tween.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"
#include "shell/shop.h"

namespace crowd {

using namespace platform;

// Shows the stored skin choice on the start screen. A press writes the choice and has the preview
// switch; the buttons pick it up in their next fixedUpdate. Where there is a preview, it and the
// buttons both go through shownSkin, so with four skins a stored 6 shows as 0 in both, and the
// store keeps its 6.
int shownSkin(int count) {
    const int stored = Engine::current().store().getInt(shell::keys::kLeader);
    return stored >= 0 && stored < count ? stored : 0;
}

void CharacterSelectUiButton::fixedUpdate() {
    // The same reading the preview shows: a stored index with no skin highlights button 0.
    const int stored = Engine::current().store().getInt(shell::keys::kLeader);
    // Without a preview the number of skins is unknown here, so the raw index is compared.
    const int shown =
        UILeaderSkinSwap::instance ? shownSkin(UILeaderSkinSwap::instance->object().childCount()) : stored;
    const bool chosen = shown == id;
    bgImage->setColor(chosen ? selectedColor : Color{1, 1, 1, 1});
}

void CharacterSelectUiButton::onPressing() {
    // Stored before swapSkin runs, because that reads the choice back from the store.
    Engine::current().store().setInt(shell::keys::kLeader, id);
    tween::shakeScale(object(), 0.1f, 0.2f, 10, 90, true);
    UILeaderSkinSwap::instance->swapSkin();
    shell::HapticManager::instance->playTheSoftHaptics();
}

void UILeaderSkinSwap::swapSkin() {
    const int shown = shownSkin(object().childCount());
    for (int i = 0; i < object().childCount(); ++i) object().child(i).setActive(i == shown);
    if (root) tween::shakeScale(*root, 0.1f, 0.3f, 10, 90, true);
}

void UILeaderSkinSwap::update() {
    for (int i = 0; i < object().childCount(); ++i)
        if (auto* character = object().child(i).getComponentInChildren<characters::CharacterRenderer>(true))
            shell::shop::dress(*character, shell::shop::Wearer::Leaders);
}

}   // namespace crowd

namespace crowd {

void SkinChoicePanel::update() {
    // Nothing here turns the panel on again if canMove goes back to false.
    if (movement::PlayerMovement::instance && movement::PlayerMovement::instance->canMove) object().setActive(false);
}

}   // namespace crowd
