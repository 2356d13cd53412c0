// src/platform/render/particles.h - the particle effects as pure functions of their age: what each
// effect shows at a moment, as small shapes the renderer draws like any other mesh instance.
#pragma once
#include <vector>

#include "platform/render/frame.h"

namespace platform::render {

struct Particle {
    BuiltinMesh shape = BuiltinMesh::Box;
    Mat4 model{1.0f};
    Color color{};
    bool glow = false;   // unlit: sparks, flashes
};

// Appends the particles of `effect` at its age; nothing once the age is past its duration.
void emitParticles(const ParticleDraw& effect, std::vector<Particle>& out);

}   // namespace platform::render
