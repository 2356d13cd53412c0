// src/movement/camera_manager.cpp
#include "movement/camera_manager.h"

#include <glm/geometric.hpp>

#include "platform/core/time.h"
#include "platform/engine.h"

namespace movement {

using namespace platform;

void CameraManager::start() { offset = object().position() - target->position(); }

void CameraManager::update() {
    if (!target) return;
    // The offset is taken in world space and the follow works on local positions; they agree while
    // neither the rig nor the target hangs under a moved, turned or scaled parent.
    const Vec3 goal = target->localPosition() + offset;
    const Vec3 here = object().localPosition();
    const Vec3 toGoal = goal - here;
    const float maxStep = followSpeed * Time::deltaTime;
    const float distance = glm::length(toGoal);
    object().setLocalPosition(distance <= maxStep || distance == 0 ? goal : here + toGoal / distance * maxStep);
}

}   // namespace movement
