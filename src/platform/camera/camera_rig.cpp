// src/platform/camera/camera_rig.cpp
#include "platform/camera/camera_rig.h"

#include <cmath>

#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/render/components.h"

namespace platform::camera {

// Each frame a marker takes the mean x of a holder's children, a rig chases its target at a
// bounded speed, and a vertical field of view is worked out again from the fixed horizontal one
// and the current screen size.
RUNNER_COMPONENT(CameraTarget);
RUNNER_COMPONENT(CameraManager);
RUNNER_COMPONENT(MatchWidth);
RUNNER_CLASS_RESET(CameraManager, CameraManager::instance = nullptr);

float CameraTarget::FindMiddleX() const {
    const SceneObject& holder = *AllCharacters;
    if (holder.childCount() == 0) return 0;
    float sum = 0;
    for (const SceneObject* c : holder.children()) sum += c->position().x;
    return sum / holder.childCount();
}

void CameraTarget::update() {
    Vec3 holder = AllCharacters->position();
    object().setPosition({FindMiddleX(), holder.y, holder.z});
}

void CameraManager::start() { offset = object().position() - target->position(); }

void CameraManager::update() {
    Vec3 goal = target->localPosition() + offset;
    Vec3 p = object().localPosition();
    Vec3 toGoal = goal - p;
    float step = followSpeed * Time::deltaTime;
    float distance = glm::length(toGoal);
    // A step that would reach or pass the goal lands exactly on it, so the rig never overshoots.
    // At speed 10 and a 0.02 s frame the step is 0.2 units.
    object().setLocalPosition(distance <= step || distance == 0 ? goal : p + toGoal / distance * step);
}

float MatchWidth::verticalFieldOfView(float horizontalDegrees, float width, float height) {
    // Half-angle tangents scale with the screen's sides, not the angles themselves: 60 degrees
    // across 1000 x 2000 gives about 98 degrees vertically.
    return 2 * std::atan(std::tan(horizontalDegrees * 0.5f * 0.017453292f) * height / width) * 57.29578f;
}

void MatchWidth::start() { camera_ = object().getComponent<render::Camera>(); }

void MatchWidth::update() {
    if (!is3DCamera || !camera_ || Screen::width <= 0) return;
    camera_->fieldOfView = verticalFieldOfView(horizontalFoV, float(Screen::width), float(Screen::height));
}

}  // namespace platform::camera
