// src/platform/core/random.h - the game's one seeded random generator; draws happen in call order.
#pragma once
#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    static void seed(std::uint64_t seed);
    // Uniform float in [a, b], both ends included.
    static float range(float a, float b);
    // Uniform int in [0, n); 0 when n <= 0.
    static int rangeInt(int n);

private:
    static std::mt19937_64& engine();
};

}   // namespace platform
