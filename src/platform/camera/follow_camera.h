// src/platform/camera/follow_camera.h - the camera rig: a virtual follow camera that follows a
// target and steers the main camera, and a confiner that keeps the rig inside a box.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace platform::camera {

// Keeps the rig inside an axis-aligned box (world coordinates). Removing the component frees it.
class CameraConfiner : public Behaviour {
public:
    Vec3 min{-1e6f, -1e6f, -1e6f};
    Vec3 max{1e6f, 1e6f, 1e6f};
    template <class V> void fields(V& v) {
        v("min", min);
        v("max", max);
    }
    // `p` clamped into the box (each axis on its own; a box with min > max pins that axis to min).
    Vec3 clamp(Vec3 p) const;
};

// Moves its own object toward follow target + offset each frame (exponential damping, `damping`
// seconds to close most of the gap; 0 snaps), clamped by an enabled CameraConfiner on the same
// object, and puts the main camera at its own position and rotation. Without a target the rig
// stays where it is (a tween may move it) and still steers the main camera.
class FollowCamera : public Behaviour {
public:
    Ref<SceneObject> follow;
    Vec3 offset{0, 9, -9};
    float damping = 0.15f;
    float fieldOfView = 0;   // > 0: the main camera's vertical field of view
    template <class V> void fields(V& v) {
        v("follow", follow);
        v("offset", offset);
        v("damping", damping);
        v("fieldOfView", fieldOfView);
    }
    void start() override;
    void update() override;

    void setFollowTarget(SceneObject* target) { follow = target; }
    void clearFollowTarget() { follow = nullptr; }
    SceneObject* followTarget() const { return follow.get(); }

private:
    void steerMainCamera();
};

}   // namespace platform::camera
