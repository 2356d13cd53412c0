// src/platform/web/canvas_context.cpp - a WebGL 2 context on the page's canvas.
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/web/web_platform.h"

namespace platform::web {
namespace {

// Opens a WebGL 2 context on the canvas and keeps the drawing buffer at the canvas's CSS size
// times the device pixel ratio. The factory builds the object and calls open(), which makes the
// context current and takes the first size; a caller receives the canvas only if that succeeds.
// After that, updateSize() reports whether the size changed, and width() and height() return what
// it last stored.
class WebGlCanvas final : public CanvasContext {
public:
    WebGlCanvas(std::string selector, float maxPixelRatio)
        : selector_(std::move(selector)), maxPixelRatio_(maxPixelRatio) {}
    ~WebGlCanvas() override {
        // The handle is 0 before open() and zero or negative after a failed creation, so only a
        // positive one is destroyed.
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    Result<void> open() {
        EmscriptenWebGLContextAttributes attributes;
        // Fills in every attribute with its default, so it has to come before the assignments
        // below.
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        // RGBA like the renderer's multisampled target, which is blitted onto it (WebGL wants the
        // formats to match).
        attributes.alpha = EM_TRUE;
        attributes.depth = EM_TRUE;
        attributes.stencil = EM_FALSE;
        attributes.antialias = EM_FALSE;   // the renderer does its own multisampling where it wants it
        attributes.premultipliedAlpha = EM_FALSE;
        attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        context_ = emscripten_webgl_create_context(selector_.c_str(), &attributes);
        if (context_ <= 0) return fail("page: this browser gives no WebGL 2 context on " + selector_);
        if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS)
            return fail("page: the WebGL 2 context cannot be made current");
        // Width and height are 0 until this first call.
        updateSize();
        return {};
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned framebuffer() const override { return 0; }
    bool isWindow() const override { return true; }
    // The browser shows the canvas when the frame's callback returns: nothing to swap.
    void swap() override {}
    // Tells whether the context is still usable, not whether the page has keyboard focus.
    bool focused() const override { return emscripten_is_webgl_context_lost(context_) == EM_FALSE; }

    bool updateSize() override {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
        // The cap limits the pixel count on dense screens: 400 CSS pixels at a ratio of 3 with a
        // cap of 2 give 800. std::clamp requires maxPixelRatio_ to be at least 1.
        const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, double(maxPixelRatio_));
        // A canvas with no CSS extent still gets a buffer of one pixel, so the size is never zero.
        const int width = std::max(1, int(std::lround(cssWidth * ratio)));
        const int height = std::max(1, int(std::lround(cssHeight * ratio)));
        // Setting a canvas's size clears its contents even when the numbers are the same, so an
        // unchanged size must stop here.
        if (width == width_ && height == height_) return false;
        emscripten_set_canvas_element_size(selector_.c_str(), width, height);
        width_ = width;
        height_ = height;
        return true;
    }

private:
    std::string selector_;
    float maxPixelRatio_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 0, height_ = 0;
};

}   // namespace

Result<std::unique_ptr<CanvasContext>> makeCanvasContext(const std::string& selector, float maxPixelRatio) {
    auto context = std::make_unique<WebGlCanvas>(selector, maxPixelRatio);
    if (Result<void> r = context->open(); !r) return fail(r.error());
    return std::unique_ptr<CanvasContext>(std::move(context));
}

}   // namespace platform::web
