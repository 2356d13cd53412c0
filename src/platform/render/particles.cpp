// src/platform/render/particles.cpp - death burst, join, confetti, collect, door-break and trail effects.
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace platform::render {
namespace {

// Each effect is worked out afresh from its age, seed and scale, with no state kept between
// frames: the same input gives the same shapes. emitParticles checks the age and hands over to one
// function per effect, which appends to the caller's list. Those functions draw per-particle
// variation from hash01, build matrices with place and let tumble spin the pieces. They rely on
// the age staying below effectDuration, since several of their fades would turn negative beyond
// it.
constexpr float kPi = 3.14159265f;
// In units per second squared, before the effect's scale is applied: after one second a piece has
// dropped 4.5 units below its straight path.
constexpr float kGravity = 9.0f;

// A repeatable random value in 0..1 for particle `i`, channel `k` of an effect's seed.
float hash01(std::uint32_t seed, int i, int k) {
    // Seed, index and channel are mixed so that neighbouring particles get unrelated values.
    // Effects use channels 0 to 4 and tumble uses 20 to 23; a new use needs a channel of its own,
    // or its value will move in step with another.
    std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(i) * 0x85EBCA77u ^ std::uint32_t(k) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly, so the result can reach 0 but stays below 1.
    return (h & 0xFFFFFF) / float(0x1000000);
}

// Read right to left: the shape is scaled along its own axes, then turned, then moved, so
// stretched pieces keep their proportions while they spin.
Mat4 place(Vec3 at, Quat q, Vec3 size) { return glm::scale(glm::translate(Mat4(1.0f), at) * glm::mat4_cast(q), size); }

// The axis stays fixed for a particle's whole life; only the angle grows, from a random start, so
// pieces do not turn in unison.
Quat tumble(std::uint32_t seed, int i, float t, float speed) {
    Vec3 axis =
        normalizedOrZero(Vec3{hash01(seed, i, 20) - 0.5f, hash01(seed, i, 21) - 0.5f, hash01(seed, i, 22) - 0.5f});
    // A zero axis would give no rotation at all, so the piece spins about the vertical instead.
    if (axis == Vec3(0)) axis = kUp;
    return glm::angleAxis(t * speed + hash01(seed, i, 23) * 6.28f, axis);
}

// Moves each channel the fraction k of the way to white and keeps alpha: 0.4 with k = 0.5 becomes
// 0.7.
Color lighter(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }
Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

void deathBurst(const ParticleDraw& e, std::vector<Particle>& out) {
    const float t = e.age, s = e.scale;
    // A quick flash, then chunks thrown out and falling, shrinking as they go.
    if (t < 0.25f) {
        // Over the first quarter second the sphere grows from 0.6 to 2 units across while its
        // alpha falls from 0.7 to 0.
        float k = t / 0.25f;
        out.push_back({BuiltinMesh::Sphere,
                       place(e.position + Vec3{0, 0.8f, 0} * s, identityQuat(), Vec3(0.6f + 1.4f * k) * s),
                       withAlpha(lighter(e.color, 0.6f), 0.7f * (1 - k)), true});
    }
    for (int i = 0; i < 18; ++i) {
        float a = 2 * kPi * hash01(e.seed, i, 0), up = 2.5f + 3.5f * hash01(e.seed, i, 1),
              out_ = 1.2f + 2.4f * hash01(e.seed, i, 2);
        Vec3 v{std::cos(a) * out_, up, std::sin(a) * out_};
        Vec3 p = e.position + (Vec3{0, 0.7f, 0} + v * t - Vec3{0, 0.5f * kGravity * t * t, 0}) * s;
        // Stops chunks just above the ground. One thrown up at 2.5 would be at 0.7 + 2.25 - 3.645,
        // about -0.7, after 0.9 seconds.
        p.y = std::max(p.y, e.position.y + 0.05f * s);
        // Reaches zero at 0.9 seconds, the effect's duration, so chunks shrink away instead of
        // popping out.
        float size = (0.16f + 0.10f * hash01(e.seed, i, 3)) * std::max(0.0f, 1 - t / 0.9f);
        Color c = i % 3 == 0 ? lighter(e.color, 0.5f) : e.color;
        out.push_back({BuiltinMesh::Box, place(p, tumble(e.seed, i, t, 9), Vec3(size) * s), c, false});
    }
}

void join(const ParticleDraw& e, std::vector<Particle>& out) {
    // `life` repeats the value in effectDuration; with a longer duration there, k would pass 1 and
    // the sizes and alphas below would go negative.
    const float t = e.age, s = e.scale, life = 0.8f;
    float k = t / life;
    // Sparkles spiralling up around the new member, and a thin ring spreading on the ground.
    for (int i = 0; i < 14; ++i) {
        // The sparkles start evenly spaced and all turn at 5 radians per second, about two thirds
        // of a turn in 0.8 seconds.
        float a = 2 * kPi * (i / 14.0f) + t * 5;
        float r = 0.5f + 0.3f * k;
        float h = 0.2f + 1.8f * k * (0.6f + 0.4f * hash01(e.seed, i, 0));
        float size = 0.12f * (1 - k) + 0.02f;
        out.push_back({BuiltinMesh::Gem,
                       place(e.position + Vec3{std::cos(a) * r, h, std::sin(a) * r} * s, glm::angleAxis(t * 8, kUp),
                             Vec3(size) * s),
                       lighter(e.color, 0.35f), true});
    }
    float ring = 0.4f + 1.2f * k;
    for (int i = 0; i < 20; ++i) {
        // Turning each box by -a lays its long z side along the circle's tangent, so twenty short
        // pieces read as one ring.
        float a = 2 * kPi * i / 20;
        out.push_back({BuiltinMesh::Box,
                       place(e.position + Vec3{std::cos(a) * ring, 0.04f, std::sin(a) * ring} * s,
                             glm::angleAxis(-a, kUp), Vec3{0.05f, 0.03f, 0.22f} * s),
                       withAlpha(lighter(e.color, 0.5f), 1 - k), true});
    }
}

void confetti(const ParticleDraw& e, std::vector<Particle>& out) {
    static const Color palette[] = {{1.0f, 0.27f, 0.35f, 1},  {1.0f, 0.82f, 0.15f, 1}, {0.25f, 0.75f, 1.0f, 1},
                                    {0.35f, 0.90f, 0.45f, 1}, {0.85f, 0.40f, 1.0f, 1}, {1.0f, 0.55f, 0.15f, 1}};
    const float t = e.age, s = e.scale;
    for (int i = 0; i < 70; ++i) {
        float a = 2 * kPi * hash01(e.seed, i, 0);
        float spread = 1.0f + 2.5f * hash01(e.seed, i, 1);
        float up = 6 + 4 * hash01(e.seed, i, 2);
        // Thrown up fast, then drifting down slowly as paper does, swaying.
        float rise = std::min(t, 0.55f);
        // The flight has two parts: up to 0.55 seconds `rise` runs and `fall` is 0, after that
        // `rise` stands still. Outward motion depends on `rise` alone, so it stops there too.
        float fall = std::max(0.0f, t - 0.55f);
        // With up = 6 a piece is 3.3 - 1.36 = 1.94 units up when the rise ends, then sinks at a
        // steady 1.1 per second.
        float y = up * rise - 0.5f * kGravity * rise * rise - 1.1f * fall;
        // The sway grows from nothing during the first second of falling, so there is no sideways
        // jump at the switch; adding i puts the pieces out of phase.
        float sway = std::sin(t * 5 + i) * 0.3f * std::min(1.0f, fall);
        Vec3 p = e.position +
                 Vec3{std::cos(a) * spread * rise * 1.5f + sway, 0.3f + y, std::sin(a) * spread * rise * 1.5f} * s;
        if (p.y < e.position.y) continue;
        // Full size until 2 seconds, then down to nothing at 2.5, when the effect ends.
        float fade = std::clamp((2.5f - t) / 0.5f, 0.0f, 1.0f);
        out.push_back({BuiltinMesh::Box, place(p, tumble(e.seed, i, t, 7), Vec3{0.16f, 0.02f, 0.10f} * (s * fade)),
                       palette[i % 6], true});
    }
}

void collect(const ParticleDraw& e, std::vector<Particle>& out) {
    const float t = e.age, s = e.scale, life = 0.7f;
    float k = t / life;
    for (int i = 0; i < 16; ++i) {
        // One particle per sixteenth of the circle, shifted by up to half a sector: irregular, but
        // without large gaps.
        float a = 2 * kPi * (i + hash01(e.seed, i, 0) * 0.5f) / 16;
        float speed = 1.8f + 1.2f * hash01(e.seed, i, 1);
        Vec3 p =
            e.position + Vec3{std::cos(a) * speed * t, 0.4f + 3.0f * t - 2.5f * t * t, std::sin(a) * speed * t} * s;
        float size = 0.14f * (1 - k);
        out.push_back({i % 2 ? BuiltinMesh::Gem : BuiltinMesh::Box, place(p, tumble(e.seed, i, t, 10), Vec3(size) * s),
                       i % 3 == 0 ? Color{1, 1, 1, 1} : lighter(e.color, 0.2f), true});
    }
    if (t < 0.35f) {
        float q = t / 0.35f;
        out.push_back({BuiltinMesh::Sphere,
                       place(e.position + Vec3{0, 0.5f, 0} * s, identityQuat(), Vec3(0.3f + 0.9f * q) * s),
                       withAlpha(lighter(e.color, 0.5f), 0.5f * (1 - q)), true});
    }
}

void doorBreak(const ParticleDraw& e, std::vector<Particle>& out) {
    const float t = e.age, s = e.scale;
    const Color wood{0.62f, 0.40f, 0.22f, 1}, paint{0.96f, 0.94f, 0.90f, 1};
    // Splinters thrown forward (+z of the effect is where the door gave way) and falling.
    for (int i = 0; i < 24; ++i) {
        // The same value sets the starting offset and the sideways speed, so splinters from the
        // left fly left and those from the right fly right.
        float side = hash01(e.seed, i, 0) * 2 - 1;
        Vec3 v{side * 2.5f, 2 + 3 * hash01(e.seed, i, 1), 2.5f + 3 * hash01(e.seed, i, 2)};
        Vec3 p = e.position +
                 (Vec3{side * 0.5f, 1.0f + hash01(e.seed, i, 3), 0} + v * t - Vec3{0, 0.5f * kGravity * t * t, 0}) * s;
        p.y = std::max(p.y, e.position.y + 0.03f * s);
        float fade = std::clamp((1.5f - t) / 0.4f, 0.0f, 1.0f);
        Vec3 size = Vec3{0.08f, 0.05f, 0.25f + 0.2f * hash01(e.seed, i, 4)} * (s * fade);
        out.push_back({BuiltinMesh::Box, place(p, tumble(e.seed, i, t, 8), size), i % 4 == 0 ? paint : wood, false});
    }
    // Dust puffs swelling and fading.
    for (int i = 0; i < 8; ++i) {
        // Full at 1.2 seconds, before the effect's 1.5; the clamp keeps the alpha at 0 for the
        // rest instead of negative.
        float k = std::clamp(t / 1.2f, 0.0f, 1.0f);
        // Eight puffs span half a circle, 0 to pi inclusive, where the sine is not negative, so
        // the cloud swells forward only.
        float a = kPi * (i / 7.0f);
        Vec3 p = e.position + Vec3{std::cos(a) * (0.6f + 1.2f * k), 0.3f + 0.5f * k, 0.4f + std::sin(a) * 1.2f * k} * s;
        out.push_back({BuiltinMesh::Sphere,
                       place(p, identityQuat(), Vec3(0.4f + 0.9f * k) * s),
                       {0.85f, 0.80f, 0.72f, 0.45f * (1 - k)},
                       false});
    }
}

// A looping stream of glowing puffs left behind a running character (-z of the effect), each
// rising a little, shrinking and fading as it falls back.
void trail(const ParticleDraw& e, std::vector<Particle>& out) {
    const float s = e.scale, cycle = effectDuration(ParticleEffect::Trail);
    constexpr int kPuffs = 10;
    for (int i = 0; i < kPuffs; ++i) {
        // Puffs sit a tenth of a cycle apart and wrap round: at age 0.3, puff 7 is at 0.5 + 0.7 =
        // 1.2, so 0.2. Ages 0 and 0.6 give the same picture, so restarting the age shows no seam.
        const float k = std::fmod(e.age / cycle + float(i) / kPuffs, 1.0f);
        const float side = (hash01(e.seed, i, 0) - 0.5f) * 0.35f;
        const Vec3 p = e.position + Vec3{side, 0.35f + 0.35f * k, -0.3f - 1.6f * k} * s;
        out.push_back({BuiltinMesh::Sphere, place(p, identityQuat(), Vec3(0.22f * (1 - k) + 0.04f) * s),
                       withAlpha(lighter(e.color, 0.25f * k), 0.85f * (1 - k)), true});
    }
}

}   // namespace

// Apart from the trail, which reads its cycle here, the effects carry these times as literals in
// their own fades; change both together.
float effectDuration(ParticleEffect effect) {
    switch (effect) {
        case ParticleEffect::DeathBurst:
            return 0.9f;
        case ParticleEffect::Join:
            return 0.8f;
        case ParticleEffect::Confetti:
            return 2.5f;
        case ParticleEffect::Collect:
            return 0.7f;
        case ParticleEffect::DoorBreak:
            return 1.5f;
        case ParticleEffect::Trail:
            return 0.6f;   // one cycle: a trail loops
    }
    return 1;
}

void emitParticles(const ParticleDraw& effect, std::vector<Particle>& out) {
    // Written as a negated comparison so that a NaN age is turned away along with negative ones. A
    // trail also ends here at 0.6, so a lasting one needs its age wrapped by the caller.
    if (!(effect.age >= 0) || effect.age >= effectDuration(effect.effect)) return;
    switch (effect.effect) {
        case ParticleEffect::DeathBurst:
            deathBurst(effect, out);
            break;
        case ParticleEffect::Join:
            join(effect, out);
            break;
        case ParticleEffect::Confetti:
            confetti(effect, out);
            break;
        case ParticleEffect::Collect:
            collect(effect, out);
            break;
        case ParticleEffect::DoorBreak:
            doorBreak(effect, out);
            break;
        case ParticleEffect::Trail:
            trail(effect, out);
            break;
    }
}

}   // namespace platform::render
