// src/shell/diamond_wallet_label.cpp
#include "shell/diamond_wallet_label.h"

#include <algorithm>
#include <string>

#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

// Shows the stored diamond total and enlarges the text briefly when it changes. The label's own
// font size is taken before the first update, because update rewrites fontSize every frame from
// that base.
void DiamondWalletLabel::start() {
    if (auto* text = object().getComponent<ui::Text>()) baseFontSize_ = text->fontSize;
    update();
}

void DiamondWalletLabel::update() {
    auto* text = object().getComponent<ui::Text>();
    if (!text) return;
    const int total = Engine::current().store().getInt(keys::kDiamonds);
    if (total != shown_) {
        if (shown_ >= 0) sincePop_ = 0;   // the first number shown is no arrival
        text->setText(std::to_string(total));
        shown_ = total;
    } else {
        sincePop_ += Time::deltaTime;
    }
    // Falls from 1 to 0 over popSeconds: 0.05 s into 0.15 s gives 2/3, so a popScale of 1.3 yields
    // 1.2 times the base size. A popSeconds of 0 turns the pop off and avoids the division.
    const float k = popSeconds > 0 ? std::clamp(1 - sincePop_ / popSeconds, 0.0f, 1.0f) : 0.0f;
    text->fontSize = baseFontSize_ * (1 + (popScale - 1) * k);
}

}   // namespace shell
