// src/meter/collectable_item.cpp
#include "meter/collectable_item.h"

#include "meter/player_state.h"
#include "platform/engine.h"
#include "platform/tween/tween.h"
#include "shell/haptic_manager.h"

namespace meter {

using namespace platform;

namespace {

// Lets the runner take pickups and water tiles once each. A trigger contact counts if PlayerState
// is on the collider's object or an ancestor; it then changes the meter's target, releases the
// effect and plays a light haptic.
bool isRunner(const Collider& other) { return other.object().getComponentInParent<PlayerState>() != nullptr; }

// The effect leaves its pickup where it stands, plays, and is gone 2 seconds later.
void playEffect(Ref<SceneObject>& fx) {
    if (!fx) return;
    fx->detach();
    fx->setActive(true);
    Engine::current().world().destroy(*fx, 2);
}

}   // namespace

void CollectableItem::onTriggerEnter(Collider& other) {
    if (!isRunner(other) || hasCollected) return;
    hasCollected = true;
    PlayerState::instance->updateSliderValue(amount, positive, upgradeItem);
    if (visualsToHide) {
        tween::scale(*visualsToHide, 0, 0.5f);
        // The target is the runner's position at contact and is not updated, so the model shrinks
        // toward that point while the runner moves on.
        tween::move(*visualsToHide, other.object().position(), 0.5f);
    }
    playEffect(collectFx);
    shell::HapticManager::instance->playTheLightHaptics();
}

void WaterTile::onTriggerEnter(Collider& other) {
    if (!isRunner(other) || hasCollected) return;
    hasCollected = true;
    // With the default values a tile lowers the target by 10, so a runner still at the opening 10
    // drops to 0, the value that means death.
    PlayerState::instance->updateSliderValue(amount, positive, upgradeItem);
    if (collectFx) {
        collectFx->detach();
        // Moved before it is switched on, so the effect starts at the runner and not at the tile.
        collectFx->setPosition(other.object().position());
        collectFx->setActive(true);
        Engine::current().world().destroy(*collectFx, 2);
    }
    shell::HapticManager::instance->playTheLightHaptics();
}

}   // namespace meter
