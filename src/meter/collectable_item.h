// src/meter/collectable_item.h - pickups on the meter road: an item that raises or lowers the meter
// and shrinks into the runner, and a water tile that does the same without a model to hide.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace meter {

class CollectableItem : public platform::Behaviour {
public:
    bool positive = true;   // raises the meter; false lowers it
    bool upgradeItem = false;   // passed to the meter, which ignores it
    platform::Ref<platform::SceneObject> collectFx;   // inactive child until taken
    platform::Ref<platform::SceneObject> visualsToHide;   // the pickup's model
    int amount = 30;
    bool hasCollected = false;
    template <class V> void fields(V& v) {
        v("positive", positive);
        v("upgradeItem", upgradeItem);
        v("collectFx", collectFx);
        v("visualsToHide", visualsToHide);
        v("amount", amount);
    }
    void onTriggerEnter(platform::Collider& other) override;
};

class WaterTile : public platform::Behaviour {
public:
    bool positive = false;
    bool upgradeItem = false;
    platform::Ref<platform::SceneObject> collectFx;
    int amount = 10;
    bool hasCollected = false;
    template <class V> void fields(V& v) {
        v("positive", positive);
        v("upgradeItem", upgradeItem);
        v("collectFx", collectFx);
        v("amount", amount);
    }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace meter
