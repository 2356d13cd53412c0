// src/movement/side_mover.h - moves the meter runner across the road with the finger, inside the
// road's edges, creeping when a wall is close on the side the finger moves toward.
#pragma once
#include "movement/swerve_input_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

// On the first child of the traversal object (TraverseSpline); the character with its rigid body
// is this object's first child.
class SideMover : public platform::Behaviour {
public:
    float lateralSpeed = 0.02f;   // world units per pixel of finger travel
    float roadEdgeMargin = 0.5f;   // how far inside each road edge the limit lies
    float sweepDist = 0.5f;   // a wall at the side closer than this plus the step: creep
    platform::Ref<SwerveInputSystem> swerveInputSystem;

    platform::Ref<platform::Rigidbody> playerCharacter;   // found when created
    float roadWidth = 0;   // the road's full width, before the first frame

    template <class V> void fields(V& v) {
        v("lateralSpeed", lateralSpeed);
        v("roadEdgeMargin", roadEdgeMargin);
        v("sweepDist", sweepDist);
        v("swerveInputSystem", swerveInputSystem);
    }

    // Read-only views of the step, computed when read.
    float moveFactor() const { return swerveInputSystem ? swerveInputSystem->MoveFactorX() : 0; }
    bool detectingLeftInput() const { return moveFactor() < 0; }
    bool detectingRightInput() const { return moveFactor() > 0; }
    int inputDir() const { return moveFactor() > 0 ? 1 : moveFactor() < 0 ? -1 : 0; }
    float step() const { return moveFactor() * lateralSpeed; }
    float stepDist() const;
    float centerToPlayer() const;
    platform::Vec3 edgeR() const;
    platform::Vec3 edgeL() const;
    float centerToEdgeR() const;
    float centerToEdgeL() const;
    float playerToEdgeR() const;
    float playerToEdgeL() const;

    void awake() override;
    void start() override;
    void update() override;

private:
    platform::Vec3 centre() const;
    float halfWidth() const { return roadWidth * 0.5f - roadEdgeMargin; }
    // The creep toward a wall within reach on side `side` (-1 left, +1 right); false if none.
    bool creepTowardWall(int side);
};

}   // namespace movement
