// src/movement/player_movement.cpp
#include "movement/player_movement.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/engine.h"
#include "shell/core_loop_ui.h"

namespace movement {

using namespace platform;

// Walks the crowd group while the pointer is held. The update turns presses and releases into
// canMove and the leaders' "Walking" flag, and the fixed step then places the rigid body, adding
// walk and swerve and clamping x to the range from CalculateCrowdPosition. Once
// hasReachedEndingLine is set, both return early, so a later press cannot restart the group.
void PlayerMovement::start() {
    Time::targetFrameRate = 60;
    swerveInputSystem_ = object().getComponent<SwerveInputSystem>();
}

void PlayerMovement::setWalking(bool walking) {
    // Leaders without an Animator are passed over.
    for (SceneObject* leader : allCharacters->children())
        if (Animator* animator = leader->getComponent<Animator>()) animator->setBool("Walking", walking);
}

void PlayerMovement::continueMoving() {
    canMove = true;
    setWalking(true);
}

void PlayerMovement::stopMoving() {
    canMove = false;
    setWalking(false);
}

void PlayerMovement::matchAllAnimations() { setWalking(true); }

void PlayerMovement::onReachingFinishLine() {
    stopMoving();
    // Needed besides stopMoving, which alone would let the next press start the walk again.
    hasReachedEndingLine = true;
}

Transform* PlayerMovement::giveMeOneLeader() const {
    return allCharacters->childCount() > 0 ? &allCharacters->child(0) : nullptr;
}

bool PlayerMovement::checkIfNotOnUi() const {
    const InputState& input = Engine::current().input();
    // Where the mouse is the finger (the desktop window, the headless game) it counts as in the editor.
    if (input.mouseIsFinger && input.pointerHeld && !ui::EventSystem::isPointerOverWidget(input.pointer)) return true;
    if (input.touches.empty()) return false;
    const Touch& first = input.touches.front();
    // Only the frame in which the first touch lands counts, so a finger that is already down and
    // slides off a widget does not start the walk.
    if (first.phase != TouchPhase::Began) return false;
    return !ui::EventSystem::isPointerOverWidget(first.position);
}

void PlayerMovement::update() {
    if (allCharacters->childCount() == 0 || hasReachedEndingLine || hasFailed) return;
    const InputState& input = Engine::current().input();
    if (input.pointerPressed && !canMove && checkIfNotOnUi()) {
        continueMoving();
        if (shell::CoreLoopUi::instance)
            if (auto* start = shell::CoreLoopUi::instance->object().getComponent<shell::StartTheGame>())
                start->hideUiOnFirstClick();
    }
    if (input.pointerReleased && canMove) stopMoving();
    // The finger's movement waits for the fixed steps that place the body, which each take their
    // share of it by time: every pixel moves the group once, at any frame rate.
    if (canMove && input.pointerHeld && swerveInputSystem_) {
        unplacedMoveX_ += swerveInputSystem_->MoveFactorX();
        unplacedSeconds_ += Time::deltaTime;
    } else {
        unplacedMoveX_ = unplacedSeconds_ = 0;
    }
}

void PlayerMovement::fixedUpdate() {
    if (allCharacters->childCount() == 0 || hasReachedEndingLine || hasFailed || !canMove) return;
    // No velocity from collisions or gravity carries over: the walk is pure placement.
    rb->setVelocity(Vec3(0));
    if (!Engine::current().input().pointerHeld) return;
    const float dt = Time::fixedDeltaTime;
    // This step's share of the movement not yet placed: all of it when it came in one step's time
    // or less, else as much as this step's time covers.
    const float share = unplacedSeconds_ > dt ? dt / unplacedSeconds_ : 1;
    const float moveFactorX = unplacedMoveX_ * share;
    unplacedMoveX_ -= moveFactorX;
    unplacedSeconds_ = std::max(0.0f, unplacedSeconds_ - dt);
    Vec3 p = rb->position() + Vec3(dragSpeed * moveFactorX * dt, 0, walkSpeed * dt);
    // Lower bound first: when the leaders spread wider than the road, xMin wins.
    const float xMin = calculateCrowdPosition->xMin, xMax = calculateCrowdPosition->xMax;
    if (p.x < xMin)
        p.x = xMin;
    else if (p.x > xMax)
        p.x = xMax;
    rb->setPosition(p);
}

}   // namespace movement
