// src/shell/diamond_reward_system.h - the level's diamond account and the payout of its reward.
#pragma once
#include "platform/scene/event.h"
#include "platform/scene/fields.h"
#include "platform/ui/widgets.h"

namespace shell {

class DiamondRewardSystem : public platform::Behaviour {
public:
    static inline platform::ClassSlot<DiamondRewardSystem> instance;

    platform::Ref<platform::SceneObject> flyingDiamond;   // inactive template with a CoinMovingUi
    platform::Ref<platform::SceneObject> panel;
    platform::Ref<platform::SceneObject> nextButton;
    platform::Ref<platform::ui::Text> diamondCollectedText;
    platform::Ref<platform::ui::Text> totalDiamondsText;   // kept for the scene; nothing writes it
    float coinMin = -1, coinMax = 1;
    int diamonds = 0;
    int multiplyer = 0;
    template <class V> void fields(V& v) {
        v("flyingDiamond", flyingDiamond);
        v("panel", panel);
        v("nextButton", nextButton);
        v("diamondCollectedText", diamondCollectedText);
        v("totalDiamondsText", totalDiamondsText);
        v("coinMin", coinMin);
        v("coinMax", coinMax);
    }

    void awake() override { instance = this; }

    // Both change the account only while the level is being played: once it is won, the reward
    // is what the run earned up to the win.
    void setTheDiamondsAmount(int amount);
    // The label shows the reward after either factor changes: a step reached after the last
    // pick-up shows what the win button will pay.
    void setTheMultiplierFactor(int amount);
    bool isClosed() const;   // the level is won: nothing changes the reward any more
    int returnTheDiamonds() const { return diamonds * multiplyer; }
    void spawnDiamonds(int amount);

    // Raised by settleFlyingDiamonds: every flying diamond that has not arrived counts itself as
    // arrived and adds one to the tally, so that the shell can pay the tally in one store write.
    static inline platform::ClassWide<platform::Event<int&>> OnSettleFlyingDiamonds;
    // Credits every diamond still flying as if it had arrived, in one store write; returns how
    // many. The restart calls it just before the reward screen is replaced.
    static int settleFlyingDiamonds();
    // Counts every diamond still flying as arrived and returns how many, writing nothing: the
    // caller pays them (with whatever else it writes) in one store write.
    static int takeFlyingDiamonds();

    static constexpr int kMostFlyingDiamonds = 50;

private:
    void showTheReward();
};

}   // namespace shell
