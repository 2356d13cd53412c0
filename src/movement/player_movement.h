// src/movement/player_movement.h - the crowd group: walks while a finger is down, swerves with the
// finger's sideways movement, never leaves the road, and stops for good at the finish line.
#pragma once
#include "movement/calculate_crowd_position.h"
#include "movement/swerve_input_system.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class PlayerMovement : public platform::Behaviour {
public:
    static inline platform::ClassSlot<PlayerMovement> instance;

    platform::Ref<CalculateCrowdPosition> calculateCrowdPosition;
    float dragSpeed = 1.8f;   // world units per pixel of MoveFactorX per second of fixed step
                              // (each pixel is placed once, over the fixed steps that follow it)
    float walkSpeed = 7;   // world units per second
    platform::Ref<platform::Rigidbody> rb;
    platform::Ref<platform::Animator> myAnim;   // kept for the scene; nothing reads it
    platform::Ref<platform::Transform> allCharacters;   // the all-characters holder: its children are the leaders
    template <class V> void fields(V& v) {
        v("calculateCrowdPosition", calculateCrowdPosition);
        v("dragSpeed", dragSpeed);
        v("walkSpeed", walkSpeed);
        v("rb", rb);
        v("myAnim", myAnim);
        v("allCharacters", allCharacters);
    }
    std::string sceneProblem() const {
        if (!allCharacters) return "field 'allCharacters': must name the holder of the group's leaders";
        if (!calculateCrowdPosition)
            return "field 'calculateCrowdPosition': must name the group's CalculateCrowdPosition";
        return rb ? "" : "field 'rb': must name the group's Rigidbody";
    }
    template <class V> static void operations(V& v) {
        v("onFirstClick", &PlayerMovement::onFirstClick);
        v("continueMoving", &PlayerMovement::continueMoving);
        v("stopMoving", &PlayerMovement::stopMoving);
    }

    void continueMoving();   // walking, and "Walking" on every leader
    void stopMoving();   // standing, and "Walking" off on every leader
    void matchAllAnimations();   // "Walking" on every leader; canMove untouched (a leader joined)
    void onReachingFinishLine();   // stops the group for good
    platform::Transform* giveMeOneLeader() const;   // the holder's first leader, or null
    void onFirstClick() { continueMoving(); }
    bool checkIfCanMove() const { return canMove; }
    bool checkIfNotOnUi() const;   // whether this frame's press may start the group

    bool canMove = false;
    bool hasReachedEndingLine = false;
    bool hasFailed = false;   // tested in every guard; nothing sets it

    void awake() override { instance = this; }
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    void setWalking(bool walking);
    platform::Ref<SwerveInputSystem> swerveInputSystem_;
    float unplacedMoveX_ = 0;   // pixels of MoveFactorX that no fixed step has placed yet
    float unplacedSeconds_ = 0;   // the frame time they came in
};

}   // namespace movement
