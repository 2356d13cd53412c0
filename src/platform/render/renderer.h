// src/platform/render/renderer.h - draws a Frame with OpenGL ES 3.0: instanced lit meshes and
// rigged models, sky and fog, blob shadows, sprites, particles, world text and the screen UI.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/result.h"
#include "platform/render/frame.h"
#include "platform/render/gl_context.h"

namespace platform::render {

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;   // mesh instances, rigs and particles included
    int rigs = 0;   // rigged models drawn (one instance each)
    double buildMilliseconds = 0;   // culling and batching instances, emitting particles, laying out text
    double uploadMilliseconds = 0;   // handing the built instances to GL
    double cpuMilliseconds = 0;   // the whole draw call, GL submission included (a software GL
                                  // driver rasterises inside it too)
};

class Renderer {
public:
    // Compiles the shaders and makes the built-in textures on `context`, which must stay current
    // and outlive the renderer.
    static Result<std::unique_ptr<Renderer>> create(GlContext& context);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `frame` at width x height pixels into the context's framebuffer (for a window: the back
    // buffer, shown by GlContext::swap()).
    void draw(const Frame& frame, int width, int height);
    const RenderStats& stats() const { return stats_; }

    // The last frame drawn, RGBA, top row first. Call before swap() on a window.
    std::vector<std::uint8_t> readPixels(int& width, int& height) const;
    // Writes the last frame drawn as a PNG; an error names the file.
    Result<void> savePng(const std::filesystem::path& file) const;

    // A texture from RGBA pixels (top row first), for mesh draws, sprites and UI images.
    TextureId createTexture(int width, int height, const std::uint8_t* rgba, bool repeat = true);

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

// Writes RGBA pixels (top row first) as a PNG.
Result<void> writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba);

}   // namespace platform::render
