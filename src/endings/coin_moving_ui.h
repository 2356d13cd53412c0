// src/endings/coin_moving_ui.h - one diamond flying across the reward screen into the total.
#pragma once
#include "platform/scene/registry.h"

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
    void onEnable() override { startSequence(delayToMove()); }
    void update() override;
    platform::Sequence delayToMove();

    // Counts every live, active diamond that has not arrived, as if it had, in one store write;
    // returns how many. Called just before the reward screen is replaced.
    static int settleAllInFlight();

    static constexpr float kArrivalDistance = 5;
};

}   // namespace endings
