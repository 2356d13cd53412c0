// src/platform/core/random.cpp - our distributions over the seeded engine.
#include "platform/core/random.h"

namespace platform {

float RandomStream::range(float a, float b) {
    // Equal ends consume no draw, so the stream's later values do not shift.
    if (a == b) return a;
    constexpr std::uint64_t kSteps = (1u << 24);
    // k runs from 0 to 2^24, and a float holds each of these exactly.
    const std::uint64_t k = index(kSteps + 1);
    return a + (b - a) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

int RandomStream::rangeInt(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(index(static_cast<std::uint64_t>(n)));
}

int RandomStream::rangeInt(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened before subtracting: the full int range gives a span of 2^32, where int arithmetic
    // would overflow.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(index(span)));
}

RandomStream& Random::stream() {
    // Built on first use, with the default seed until seed() is called.
    static RandomStream game;
    return game;
}

}   // namespace platform
