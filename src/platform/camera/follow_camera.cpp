// src/platform/camera/follow_camera.cpp
#include "platform/camera/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/components.h"

namespace platform::camera {

// The lower bound is applied last, so it wins in an inverted box: with min 5 and max 2, a
// coordinate of 3 becomes 2 and then 5.
Vec3 CameraConfiner::clamp(Vec3 p) const {
    for (int i = 0; i < 3; ++i) p[i] = std::max(min[i], std::min(p[i], max[i]));
    return p;
}

void FollowCamera::start() {
    // The first frame already shows the framing, not a glide in from wherever the rig was placed.
    if (SceneObject* t = follow.get()) {
        Vec3 goal = t->position() + offset;
        if (const CameraConfiner* c = object().getComponent<CameraConfiner>(); c && c->isActiveAndEnabled())
            goal = c->clamp(goal);
        object().setPosition(goal);
    }
    steerMainCamera();
}

void FollowCamera::update() {
    if (SceneObject* t = follow.get()) {
        Vec3 goal = t->position() + offset;
        Vec3 p = object().position();
        // The share of the remaining gap closed this frame: with damping 0.15, a 0.15 s frame
        // closes about 63%. Zero or negative damping skips the division and closes all of it.
        float k = damping > 0 ? 1 - expOf(-Time::deltaTime / damping) : 1;
        p += (goal - p) * std::clamp(k, 0.0f, 1.0f);
        // Clamped after the easing, so a rig outside the box is put inside at once instead of
        // gliding in.
        if (const CameraConfiner* c = object().getComponent<CameraConfiner>(); c && c->isActiveAndEnabled())
            p = c->clamp(p);
        object().setPosition(p);
    }
    steerMainCamera();
}

void FollowCamera::steerMainCamera() {
    render::Camera* main = render::Camera::main();
    if (!main) return;
    // A rig on the camera's own object already has the right pose.
    if (&main->object() != &object()) {
        main->object().setPosition(object().position());
        main->object().setRotation(object().rotation());
    }
    if (fieldOfView > 0) main->fieldOfView = fieldOfView;
}

}   // namespace platform::camera
