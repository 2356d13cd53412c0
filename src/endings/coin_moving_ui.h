// src/endings/coin_moving_ui.h - one diamond flying across the reward screen into the total.
#pragma once
#include "platform/scene/fields.h"

namespace endings {

class CoinMovingUi : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> toTransform;
    float speed = 10;
    float delay = 0;
    bool canMove = false;
    bool isDead = false;
    platform::Action onArrived;   // the scene's reaction to an arrival: the ping each diamond makes
    template <class V> void fields(V& v) {
        v("toTransform", toTransform);
        v("speed", speed);
        v("delay", delay);
        v("canMove", canMove);
        v("onArrived", onArrived);
    }
    void onEnable() override;
    void onDisable() override;
    void update() override;
    platform::Sequence delayToMove();

    static constexpr float kArrivalDistance = 5;

private:
    int settleToken_ = 0;
};

}   // namespace endings
