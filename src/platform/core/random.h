// src/platform/core/random.h - seeded random draws that are the same in every build: the engine is
// the standard's exactly specified 64-bit Mersenne Twister, and every distribution is ours (the
// standard library's distributions differ between compilers, so no game or scenery code uses them).
#pragma once
#include <cstdint>
#include <random>
#include <utility>

namespace platform {

// One stream of draws, in call order.
class RandomStream {
public:
    explicit RandomStream(std::uint64_t seed = 20261223) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }

    // Uniform float in [a, b], both ends included: 2^24 + 1 evenly spaced values from a to b.
    float range(float a, float b);
    // Uniform int in [0, n); 0 when n <= 0.
    int rangeInt(int n);
    // Uniform int in [lo, hi], both ends included; lo when hi < lo.
    int rangeInt(int lo, int hi);
    // The items in a uniformly random order (Fisher-Yates, from the back).
    template <class It> void shuffle(It first, It last) {
        for (auto n = last - first; n > 1; --n) std::swap(first[n - 1], first[index(std::uint64_t(n))]);
    }

private:
    std::uint64_t index(std::uint64_t n) { return engine_() % n; }
    std::mt19937_64 engine_;
};

// The game's one stream: seeded by the run (--seed, the page's ?seed), drawn by behaviours.
class Random {
public:
    static void seed(std::uint64_t seed) { stream().seed(seed); }
    static float range(float a, float b) { return stream().range(a, b); }
    static int rangeInt(int n) { return stream().rangeInt(n); }

private:
    static RandomStream& stream();
};

}   // namespace platform
