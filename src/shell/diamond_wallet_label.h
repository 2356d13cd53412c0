// src/shell/diamond_wallet_label.h - the player's stored diamonds ("DIAMONDS") on a text label. It
// reads the store every frame, so the number counts up as each flying diamond arrives and is paid
// in; a change makes the number pop.
#pragma once
#include "platform/scene/fields.h"

namespace shell {

class DiamondWalletLabel : public platform::Behaviour {
public:
    float popScale = 1.3f;   // font size factor at the moment the total changes
    float popSeconds = 0.15f;   // back to the label's own size after this
    template <class V> void fields(V& v) {
        v("popScale", popScale);
        v("popSeconds", popSeconds);
    }
    void start() override;
    void update() override;

private:
    int shown_ = -1;
    float baseFontSize_ = 0;
    float sincePop_ = 1e9f;
};

}   // namespace shell
