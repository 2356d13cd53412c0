// src/platform/render/gl_context.h - where frames are drawn: an offscreen OpenGL ES 3 context (no
// display needed) or the game's SDL window. Only this layer touches EGL and SDL video.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/result.h"

namespace platform::render {

class GlContext {
public:
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Drawable size in pixels (the window's may change when it is resized).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The framebuffer a finished frame goes to: 0 for the window, an offscreen target otherwise.
    virtual unsigned framebuffer() const = 0;
    virtual bool isWindow() const = 0;

    // Window only (no-ops offscreen): show the drawn frame; read the pending SDL events, handing
    // each to `handler` as a `const SDL_Event*`. Returns false once the window was asked to close.
    virtual void swap() {}
    virtual bool pollEvents(const std::function<void(const void* sdlEvent)>& handler) { return true; }
    // False from the moment the window loses the focus, is minimised or hidden until it has the
    // focus again: the player is away.
    virtual bool focused() const { return true; }
    // Offscreen only: a new target size (the window's follows the window).
    virtual void resize(int width, int height) {}

protected:
    GlContext() = default;
};

// Offscreen through EGL's surfaceless platform: works with no display and no GPU (software GL).
Result<std::unique_ptr<GlContext>> makeHeadlessContext(int width, int height);
// A resizable SDL window with an OpenGL ES 3.0 context, vsync on where the driver allows it.
Result<std::unique_ptr<GlContext>> makeWindowContext(const std::string& title, int width, int height);

}   // namespace platform::render
