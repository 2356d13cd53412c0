// src/endings/greens_counter.cpp
#include "endings/greens_counter.h"

#include "endings/collectible.h"
#include "endings/win_lose_condition.h"
#include "platform/engine.h"
#include "platform/ui/widgets.h"

namespace endings {

using namespace platform;

// Keeps a label at "count/goal" by listening for OnGreenCollected while enabled. The count is the
// shared WinLoseCondition::greensCollected, so with a goal of 35 the third green shows "3/35".
void GreensCounter::awake() { show("0/" + std::to_string(WinLoseCondition::greensGoal)); }

void GreensCounter::onEnable() {
    greenToken_ = Collectible::OnGreenCollected.subscribe(this, [this] { UpdateTracker(); });
}

void GreensCounter::onDisable() { Collectible::OnGreenCollected.unsubscribe(greenToken_); }

void GreensCounter::UpdateTracker() {
    // The listener does the counting: a green taken while this counter is disabled is not counted.
    ++WinLoseCondition::greensCollected;
    show(std::to_string(WinLoseCondition::greensCollected) + "/" + std::to_string(WinLoseCondition::greensGoal));
}

void GreensCounter::show(const std::string& text) {
    if (auto* label = object().getComponent<ui::Text>()) label->setText(text);
}

}   // namespace endings
