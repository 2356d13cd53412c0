// src/app/frame_drawer.cpp
#include "app/frame_drawer.h"

#include "platform/core/time.h"
#include "platform/render/components.h"
#include "platform/scene/world.h"
#include "platform/ui/widgets.h"

namespace app {

using namespace platform;

// Pairs a renderer with a borrowed GL context, which must outlive the drawer, and on each draw
// collects the current world into one kept frame for that renderer.
Result<std::unique_ptr<FrameDrawer>> FrameDrawer::create(render::GlContext& context) {
    auto renderer = render::Renderer::create(context);
    if (!renderer) return fail(renderer.error());
    // The constructor is private, out of make_unique's reach, hence the plain new.
    return std::unique_ptr<FrameDrawer>(new FrameDrawer(context, std::move(renderer.value())));
}

void FrameDrawer::draw() {
    render::collectFrame(World::current(), frame_, [](render::Frame& f) { ui::collectDraws(f.ui); });
    frame_.time = float(Time::time);
    renderer_->draw(frame_, context_.width(), context_.height());
}

}   // namespace app
