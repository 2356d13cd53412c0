// src/meter/player_state.h - the meter runner's meter (0..100): its look, animation, fill colour
// and label by band, the wait for the start, the death at 0 and the win on the stair.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/ui/widgets.h"

namespace movement {
class TraverseSpline;
class SideMover;
}   // namespace movement

namespace meter {

// On the runner's mover object (or below it): finds TraverseSpline and SideMover among its
// ancestors. Pickups reach it through `instance`.
class PlayerState : public platform::Behaviour {
public:
    enum class AllStates : int { Idle = 0, Looser = 1, Normal = 2, Winner = 3 };

    static inline platform::ClassSlot<PlayerState> instance;

    platform::Ref<platform::ui::Slider> slider;   // shows the meter; its range covers 0..100
    platform::Ref<platform::ui::Text> typeOfPhone;   // the band's one-word label
    platform::Ref<platform::Rigidbody> rb;   // frozen on win
    platform::Ref<platform::ui::Image> fillImage;   // the slider's fill, coloured by band
    std::vector<platform::Ref<platform::Animator>> allAnimators;
    std::vector<platform::Ref<platform::SceneObject>> allCharacters;   // looks: 0 low, 1 middle, 2 high
    platform::Color red{0.93f, 0.27f, 0.25f, 1}, yellow{0.98f, 0.80f, 0.20f, 1}, green{0.30f, 0.85f, 0.35f, 1};
    // Kept for the scene; nothing reads them.
    platform::Ref<platform::ui::Image> sky;
    platform::Color tealSkyColor, blueSkyColor, purpleSkyColor;
    std::string tealSkyBox, blueSkyBox, purpleSkyBox;

    platform::Ref<movement::TraverseSpline> traverseSpline;
    platform::Ref<movement::SideMover> sideMover;
    float toValue = 10;
    bool isDead = false;
    bool hasWon = false;
    bool hasStartedPlaying = false;
    float startingMoveSpeed = 0;

    template <class V> void fields(V& v) {
        v("slider", slider);
        v("typeOfPhone", typeOfPhone);
        v("rb", rb);
        v("fillImage", fillImage);
        v("allAnimators", allAnimators);
        v("allCharacters", allCharacters);
        v("red", red);
        v("yellow", yellow);
        v("green", green);
        v("sky", sky);
        v("tealSkyColor", tealSkyColor);
        v("blueSkyColor", blueSkyColor);
        v("purpleSkyColor", purpleSkyColor);
        v("tealSkyBox", tealSkyBox);
        v("blueSkyBox", blueSkyBox);
        v("purpleSkyBox", purpleSkyBox);
    }
    template <class V> static void operations(V& v) {
        v("onStartingPlaying", &PlayerState::onStartingPlaying);
        v("triggerWin", &PlayerState::triggerWin);
    }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;   // the slider glides toward toValue and snaps onto it at the end

    // toValue +/- amount, kept within 0..100. isUpgradeItem is not used.
    void updateSliderValue(int amount, bool increase, bool isUpgradeItem);
    float returnCurrentAmount() const { return toValue; }
    void triggerWin();
    void onStartingPlaying();   // bound to the level's start control
    void checkForStateChange();
    void showTheCharacter(int index);
    void playTheAnimaion(std::string_view animName);

    // Within this distance the gliding display takes the target's value: a lerp alone never
    // arrives, and the grade and the fill would disagree at the band bounds for good.
    static constexpr float kDisplaySnap = 0.01f;

private:
    void finishTheRoad();
    void stopAfterTheLoss();
    int sliderListener_ = 0;
    int finishListener_ = 0;
    bool stoppedByLoss_ = false;
};

}   // namespace meter
