// src/platform/core/random.cpp - the seeded generator.
#include "platform/core/random.h"

#include <cmath>

namespace platform {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 generator(20261223);
    return generator;
}

void Random::seed(std::uint64_t s) { engine().seed(s); }

float Random::range(float a, float b) {
    if (a == b) return a;
    // 2^24 + 1 evenly spaced values from a to b, both ends reachable.
    constexpr std::uint64_t kSteps = (1u << 24);
    std::uint64_t k = engine()() % (kSteps + 1);
    return a + (b - a) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

int Random::rangeInt(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(engine()() % static_cast<std::uint64_t>(n));
}

}   // namespace platform
