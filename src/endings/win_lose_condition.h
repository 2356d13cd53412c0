// src/endings/win_lose_condition.h - the greens banner at the end of the road, and the class-wide
// count of greens against the goal.
#pragma once
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace endings {

// On an object carrying the banner's world text.
class WinLoseCondition : public platform::Behaviour {
public:
    // The greens a meter level's road asks for; the counter's label and the banner both read it.
    static constexpr int kGreensGoal = 35;
    // Class-wide: outlive scene loads, reset when a WinLoseCondition is created.
    static inline platform::ClassWide<int> greensCollected{0};
    static inline platform::ClassWide<int> greensGoal{kGreensGoal};

    std::string bannerText;   // what the banner shows; empty until a road is finished

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;   // the banner leaves when a panel ends the level
    void UpdateBanner();
    // Reloads the active scene (a murderer zone calls it).
    static void Restart();

    static std::string bannerFor(int counter, int goal);

private:
    int finishToken_ = 0;
};

}   // namespace endings
