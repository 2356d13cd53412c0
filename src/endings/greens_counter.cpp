// src/endings/greens_counter.cpp
#include "endings/greens_counter.h"

#include "endings/collectible.h"
#include "endings/win_lose_condition.h"
#include "platform/engine.h"
#include "platform/ui/widgets.h"

namespace endings {

using namespace platform;

void GreensCounter::awake() { show("0/" + std::to_string(WinLoseCondition::_Goal)); }

void GreensCounter::onEnable() {
    greenToken_ = Collectible::OnGreenCollected.subscribe(this, [this] { UpdateTracker(); });
}

void GreensCounter::onDisable() { Collectible::OnGreenCollected.unsubscribe(greenToken_); }

void GreensCounter::UpdateTracker() {
    ++WinLoseCondition::_Counter;
    show(std::to_string(WinLoseCondition::_Counter) + "/" + std::to_string(WinLoseCondition::_Goal));
}

void GreensCounter::show(const std::string& text) {
    if (auto* label = object().getComponent<ui::Text>()) label->setText(text);
}

}   // namespace endings
