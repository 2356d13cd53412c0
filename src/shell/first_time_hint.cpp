// src/shell/first_time_hint.cpp
#include "shell/first_time_hint.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;

std::string FirstTimeHint::sceneProblem() const {
    if (mechanic.empty()) return "field 'mechanic': must name the mechanic the hint explains";
    if (!shown) return "field 'shown': must name the hint's object (its text or hand)";
    return "";
}

void FirstTimeHint::start() {
    if (shown) shown->setActive(false);
    if (hand) handHome_ = hand->localPosition();
    if (!onCall) showTheHint();
}

void FirstTimeHint::showTheHint() {
    if (phase_ != Phase::Idle) return;
    const ProgressStore& store = Engine::current().store();
    const bool seen = store.getInt(storeKey(mechanic)) == 1;
    const bool affordable = store.getInt(keys::kDiamonds) >= minimumDiamonds;
    phase_ = seen || !affordable ? Phase::Done : Phase::Waiting;
    clock_ = 0;
}

void FirstTimeHint::hide() {
    phase_ = Phase::Done;
    if (shown) shown->setActive(false);
    if (hand) hand->setLocalPosition(handHome_);
}

void FirstTimeHint::update() {
    if (phase_ != Phase::Waiting && phase_ != Phase::Showing) return;
    clock_ += Time::deltaTime;
    // A press in a panel over the level (the shop) is no start of the level.
    const bool pressed = Engine::current().input().pointerPressed && !ui::EventSystem::isModalShown();
    if (phase_ == Phase::Waiting) {
        if (pressed) sincePress_ = 0;   // a press before the hint shows starts its clock all the same
        if (clock_ < delay) return;
        phase_ = Phase::Showing;
        clock_ = 0;
        if (shown) shown->setActive(true);
        // Remembered once seen: a player who quits now is not told again.
        Engine::current().store().setInt(storeKey(mechanic), 1);
        return;
    }
    if (sincePress_ < 0 && pressed) sincePress_ = 0;
    if (sincePress_ >= 0) sincePress_ += Time::deltaTime;
    if (sincePress_ >= seconds) {
        hide();
        return;
    }
    if (hand) {
        // A drag slides the hand to and fro; a tap presses it in place, once a second.
        const float cycle = std::fmod(clock_, 1.2f) / 1.2f;
        if (handSwipe != Vec2{0, 0}) {
            const float k = std::sin(cycle * 2 * 3.14159265f);
            hand->setLocalPosition(handHome_ + Vec3{handSwipe.x * k, handSwipe.y * k, 0});
        } else {
            const float press = cycle < 0.25f ? 1 - 0.25f * std::sin(cycle / 0.25f * 3.14159265f) : 1;
            hand->setLocalScale(Vec3{press, press, 1});
        }
    }
}

}   // namespace shell
