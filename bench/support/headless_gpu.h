// bench/support/headless_gpu.h - one offscreen 540 x 960 GL context and renderer for the drawing
// benchmarks, made on first use and kept for the whole run (null where no GL is available).
#pragma once
#include <memory>

#include "platform/render/renderer.h"

struct HeadlessGpu {
    std::unique_ptr<platform::render::GlContext> context;
    std::unique_ptr<platform::render::Renderer> renderer;
    static HeadlessGpu& get() {
        static HeadlessGpu gpu = [] {
            HeadlessGpu g;
            if (auto c = platform::render::makeHeadlessContext(540, 960)) {
                g.context = std::move(c).value();
                if (auto r = platform::render::Renderer::create(*g.context)) g.renderer = std::move(r).value();
            }
            return g;
        }();
        return gpu;
    }
};
