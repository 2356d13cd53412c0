// src/movement/match_width.h - keeps a camera's horizontal field of view across screen shapes by
// setting its vertical one from the screen's aspect ratio.
#pragma once
#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class MatchWidth : public platform::Behaviour {
public:
    float sceneWidth = 10;   // kept for the scene; nothing reads it
    float horizontalFoV = 60;   // degrees
    bool is3DCamera = false;   // only a 3D camera is matched; others keep the scene's field of view
    template <class V> void fields(V& v) {
        v("sceneWidth", sceneWidth);
        v("horizontalFoV", horizontalFoV);
        v("is3DCamera", is3DCamera);
    }

    // Vertical degrees that show `horizontalDegrees` across a `width` x `height` pixel screen.
    static float verticalFieldOfView(float horizontalDegrees, float width, float height);

    void start() override { camera_ = object().getComponent<platform::render::Camera>(); }
    void update() override;

private:
    platform::Ref<platform::render::Camera> camera_;
};

}   // namespace movement
