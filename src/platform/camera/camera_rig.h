// src/platform/camera/camera_rig.h - the crowd camera's marker, the rig that follows it at a bounded
// speed, and the field of view that keeps the road's width on every screen shape.
#pragma once
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform::render { class Camera; }

namespace platform::camera {

// Moves its object to the sideways middle of the leaders under `AllCharacters`, level with the
// holder in height and depth.
class CameraTarget : public Behaviour {
public:
    Ref<SceneObject> AllCharacters;
    template <class V> void fields(V& v) { v("AllCharacters", AllCharacters); }
    void update() override;
    // Mean world x of the holder's children; 0 with none.
    float FindMiddleX() const;
};

// Follows `target` at no more than `followSpeed` units a second, keeping the offset of the start.
class CameraManager : public Behaviour {
public:
    static inline Ref<CameraManager> instance;
    Ref<SceneObject> target;
    float followSpeed = 10;
    Vec3 offset{0, 0, 0};      // taken before the first frame
    template <class V> void fields(V& v) { v("target", target); v("followSpeed", followSpeed); }
    void awake() override { instance = this; }
    void start() override;
    void update() override;
};

// Sets the camera's vertical field of view so that its horizontal one stays `horizontalFoV`.
class MatchWidth : public Behaviour {
public:
    float sceneWidth = 10;     // kept for the scene; nothing reads it
    float horizontalFoV = 60;
    bool is3DCamera = false;
    template <class V> void fields(V& v) { v("sceneWidth", sceneWidth); v("horizontalFoV", horizontalFoV); v("is3DCamera", is3DCamera); }
    void start() override;
    void update() override;
    // The vertical field of view (degrees) that shows `horizontalDegrees` across a width x height screen.
    static float verticalFieldOfView(float horizontalDegrees, float width, float height);

private:
    Ref<render::Camera> camera_;
};

}  // namespace platform::camera
