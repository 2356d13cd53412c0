// src/app/frame_drawer.h - draws the engine's world into a GL context: the scene, then the UI.
#pragma once
#include <memory>

#include "platform/render/frame.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"

namespace app {

class FrameDrawer {
public:
    static platform::Result<std::unique_ptr<FrameDrawer>> create(platform::render::GlContext& context);
    // Collects the live scene and the screen UI and draws them at the context's size.
    void draw();
    platform::render::Renderer& renderer() { return *renderer_; }

private:
    FrameDrawer(platform::render::GlContext& context, std::unique_ptr<platform::render::Renderer> renderer)
        : context_(context), renderer_(std::move(renderer)) {}
    platform::render::GlContext& context_;
    std::unique_ptr<platform::render::Renderer> renderer_;
    platform::render::Frame frame_;
};

}   // namespace app
