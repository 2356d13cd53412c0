// src/movement/side_mover.cpp
#include "movement/side_mover.h"

#include <cmath>

#include "movement/traverse_spline.h"
#include "platform/core/time.h"

namespace movement {

using namespace platform;

void SideMover::awake() {
    // The platform already reports the first touch as the primary pointer, on every backend.
    if (object().childCount() > 0) playerCharacter = object().child(0).getComponent<Rigidbody>();
}

void SideMover::start() {
    if (TraverseSpline* traverse = object().getComponentInParent<TraverseSpline>(); traverse && traverse->road)
        roadWidth = traverse->road->meshWidth;
}

Vec3 SideMover::centre() const {
    const SceneObject* parent = object().parent();
    return parent ? parent->position() : Vec3(0);
}

float SideMover::stepDist() const { return std::abs(moveFactor() * lateralSpeed); }
float SideMover::centerToPlayer() const { return glm::distance(centre(), transform().position()); }
Vec3 SideMover::edgeR() const { return centre() + transform().right() * halfWidth(); }
Vec3 SideMover::edgeL() const { return centre() - transform().right() * halfWidth(); }
float SideMover::centerToEdgeR() const { return glm::distance(centre(), edgeR()); }
float SideMover::centerToEdgeL() const { return glm::distance(centre(), edgeL()); }
float SideMover::playerToEdgeR() const { return glm::distance(transform().position(), edgeR()); }
float SideMover::playerToEdgeL() const { return glm::distance(transform().position(), edgeL()); }

bool SideMover::creepTowardWall(int side) {
    if (!playerCharacter) return false;
    auto hit = playerCharacter->sweepTest(transform().right() * float(side), 10);
    if (!hit || !hit->collider->object().compareTag("walls") || !(hit->distance < sweepDist + stepDist())) return false;
    // The gap shrinks by the frame's fraction of itself: the runner nears the wall, never reaches it.
    transform().translateLocal({side * hit->distance * Time::deltaTime, 0, 0});
    return true;
}

void SideMover::update() {
    const float f = moveFactor();
    if (f == 0) return;
    const int side = f > 0 ? 1 : -1;
    if (creepTowardWall(side)) return;
    const float x = transform().localPosition().x;
    // The edge is tested only once the mover is on the side the finger moves toward.
    const bool onThatSide = side < 0 ? x < 0 : x > 0;
    const float edgeDistance = side < 0 ? centerToEdgeL() : centerToEdgeR();
    if (!onThatSide || centerToPlayer() + stepDist() < edgeDistance)
        transform().translateLocal({f * lateralSpeed, 0, 0});
    else
        transform().setPosition(side < 0 ? edgeL() : edgeR());
}

}   // namespace movement
