// src/meter/player_state.cpp
#include "meter/player_state.h"

#include <algorithm>
#include <cmath>

#include "characters/character_renderer.h"
#include "movement/side_mover.h"
#include "movement/traverse_spline.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/render/components.h"
#include "platform/tween/tween.h"
#include "shell/core_loop_ui.h"
#include "shell/shop.h"

namespace meter {

using namespace platform;

// Runs the meter from start to win or death. Pickups change only toValue; update glides the slider
// toward it, and the slider's change event calls checkForStateChange, which picks look, animation,
// colour and label. The runner's speed is saved and zeroed in start, then given back by
// onStartingPlaying. The flags isDead and hasWon close the band changes, so a later glide step
// cannot replace the final animation.
void PlayerState::awake() {
    instance = this;
    Time::targetFrameRate = 60;
    toValue = 10;
}

void PlayerState::onEnable() {
    finishListener_ = movement::TraverseSpline::OnFinish.subscribe(this, [this] { finishTheRoad(); });
}

void PlayerState::onDisable() { movement::TraverseSpline::OnFinish.unsubscribe(finishListener_); }

void PlayerState::start() {
    if (slider) sliderListener_ = slider->onValueChanged.subscribe(this, [this](float) { checkForStateChange(); });
    // Called directly as well, so the opening band is applied without waiting for the slider to
    // change.
    checkForStateChange();
    traverseSpline = object().getComponentInParent<movement::TraverseSpline>();
    sideMover = object().getComponentInParent<movement::SideMover>();
    if (traverseSpline) {
        startingMoveSpeed = traverseSpline->traversalSpeed;
        traverseSpline->traversalSpeed = 0;   // the runner waits for the start control
    }
    // Must follow checkForStateChange, which plays "Looser" for the opening value of 10.
    playTheAnimaion("Idle");
}

void PlayerState::update() {
    if (!stoppedByLoss_ && shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->hasLost) stopAfterTheLoss();
    // Every look of the runner wears what the player bought in the shop.
    for (auto& look : allCharacters)
        if (look)
            if (auto* character = look->getComponentInChildren<characters::CharacterRenderer>(true))
                shell::shop::dress(*character, shell::shop::Wearer::Runner);
    if (!slider) return;
    const float glided = lerpClamped(slider->value(), toValue, Time::deltaTime * 10);
    slider->setValue(std::abs(glided - toValue) < kDisplaySnap ? toValue : glided);
}

// A road finished without any zone's verdict (the runner ran past the stair's zones, or outside
// them) ends as the last zone, whose threshold is 100, would have ended it: a win, with the
// multiplier reached so far. The level never stands still at the road's end.
void PlayerState::finishTheRoad() {
    // A death or a win already decided the run, and a finish before the start control does not
    // count.
    if (isDead || hasWon || !hasStartedPlaying) return;
    if (shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->hasLost) return;
    triggerWin();
}

// Whatever lost the level (the meter, the move budget), the runner stops where it is.
void PlayerState::stopAfterTheLoss() {
    // Makes update call this once, although hasLost is tested each frame.
    stoppedByLoss_ = true;
    if (traverseSpline) traverseSpline->traversalSpeed = 0;
    if (sideMover) sideMover->lateralSpeed = 0;
    // A dead or winning runner keeps its "Death" or "Victory" animation.
    if (!isDead && !hasWon) playTheAnimaion("Looser");
}

void PlayerState::updateSliderValue(int amount, bool increase, bool /*isUpgradeItem*/) {
    // The clamp absorbs any excess: 10 minus 30 gives 0, and 90 plus 30 gives 100.
    toValue = std::clamp(increase ? toValue + amount : toValue - amount, 0.0f, 100.0f);
}

void PlayerState::checkForStateChange() {
    if (isDead || hasWon) return;
    // The target decides, not the gliding display: when it goes from 10 to 50, the first glide
    // step already selects the middle look.
    const float v = toValue;
    struct Band {
        int look;
        const char* animation;
        Color fill;
        const char* label;
    };
    Band band;
    // The middle band ends below 80, so 80 is "Winner"; 60 is still yellow and 60.5 is green.
    if (v >= 80)
        band = {2, "Winner", green, "Best"};
    else if (v > 60 && v < 80)
        band = {1, "Normal", green, "BADDD"};
    else if (v > 40 && v <= 60)
        band = {1, "Normal", yellow, "BADDD"};
    else if (v > 20 && v <= 40)
        band = {0, "Normal", yellow, "OutDated"};
    else if (v <= 20)
        band = {0, "Looser", red, "OutDated"};
    else
        return;   // not a number: no band matches
    showTheCharacter(band.look);
    playTheAnimaion(band.animation);
    if (fillImage) fillImage->setColor(band.fill);
    if (typeOfPhone) typeOfPhone->setText(band.label);
    if (v <= 0 && !isDead) {
        // Set before the slider is emptied, because that change can call this method again through
        // the listener; the check at the top then returns.
        isDead = true;
        playTheAnimaion("Death");
        // The display empties with the fall: the grade reads "F" at once, not after the glide.
        if (slider) slider->setValue(0);
        if (traverseSpline) traverseSpline->traversalSpeed = 0;
        if (sideMover) sideMover->lateralSpeed = 0;
        shell::CoreLoopUi::instance->onLoosingGame();
    }
}

void PlayerState::onStartingPlaying() {
    // A repeated start must not play "Walking" again or restore the speed after the runner has
    // been stopped.
    if (hasStartedPlaying) return;
    hasStartedPlaying = true;
    playTheAnimaion("Walking");
    if (traverseSpline) traverseSpline->traversalSpeed = startingMoveSpeed;
}

void PlayerState::showTheCharacter(int index) {
    // An index without a look leaves the current one showing.
    if (index < 0 || index >= static_cast<int>(allCharacters.size())) return;
    for (int i = 0; i < static_cast<int>(allCharacters.size()); ++i) {
        if (i == index || !allCharacters[i]) continue;
        SceneObject& look = *allCharacters[i];
        look.setActive(false);
        tween::restartById(look, "Scale");
    }
    if (allCharacters[index]) allCharacters[index]->setActive(true);
}

void PlayerState::playTheAnimaion(std::string_view animName) {
    // An animator already in the wanted state is left alone; otherwise each glide step within a
    // band would restart its animation.
    for (auto& animator : allAnimators)
        if (animator && animator->currentStateName() != animName) animator->play(std::string(animName));
}

void PlayerState::triggerWin() {
    // Both a stair zone and the finished road can call this, and the win must be reported once.
    if (hasWon) return;
    hasWon = true;
    if (traverseSpline) traverseSpline->traversalSpeed = 0;
    if (sideMover) sideMover->lateralSpeed = 0;
    shell::CoreLoopUi::instance->onWinningGame();
    playTheAnimaion("Victory");
    render::Camera* main = render::Camera::main();
    SceneObject* camera = main ? &main->object() : nullptr;
    // Detached before the turn below, so the camera does not swing round with the runner's root.
    if (camera) camera->detach();
    if (rb) rb->lockAll();
    for (auto& look : allCharacters)
        if (look) look->detach();
    SceneObject& top = object().root();
    const Vec3 here = top.position();
    // Only z comes from the camera, so the turn stays level: a runner at (2, 0, 50) with the
    // camera at z 40 looks at (2, 0, 40).
    tween::lookAt(top, {here.x, here.y, camera ? camera->position().z : here.z}, 1);
}

}   // namespace meter
