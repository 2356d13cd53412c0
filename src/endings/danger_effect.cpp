// src/endings/danger_effect.cpp
#include "endings/danger_effect.h"

#include "platform/core/time.h"
#include "platform/engine.h"

namespace endings {

using namespace platform;

// Runs a warning overlay whose state is canFill: starting empties and shows the image, update then
// fills it frame by frame, and stopping hides it. The same flag makes a repeated start or stop do
// nothing.
void DangerEffect::start() {
    myImage = object().getComponent<ui::Image>();
    if (myImage) myImage->setEnabled(false);
}

void DangerEffect::update() {
    // A duration of 4 adds 0.25 per second.
    if (canFill && myImage) myImage->setFillAmount(myImage->fillAmount() + (1 / timeToFill) * Time::deltaTime);
}

void DangerEffect::startingTheEffect(float duration) {
    if (canFill) return;
    timeToFill = duration;
    if (myImage) {
        myImage->setFillAmount(0);
        myImage->setEnabled(true);
    }
    canFill = true;
    if (textOutOFMoves) textOutOFMoves->setActive(true);
}

void DangerEffect::stopTheEffect() {
    if (!canFill) return;
    canFill = false;
    if (myImage) myImage->setEnabled(false);
    if (textOutOFMoves) textOutOFMoves->setActive(false);
}

}   // namespace endings
