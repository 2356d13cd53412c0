// tests/road/road_test_support.h - small helpers shared by the road tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "road/path.h"

namespace road::testing {

// Counts OnUpdated notifications while it lives.
class UpdateCounter {
public:
    UpdateCounter() : id_(Path::OnUpdated.subscribe([this] { ++count; })) {}
    ~UpdateCounter() { Path::OnUpdated.unsubscribe(id_); }
    int count = 0;

private:
    Notification::Id id_;
};

// A path over the given lists (shared with the caller).
inline Path pathOf(VecList ends, VecList controllers, VecList vectors = {}, Vec3 preVertical = Vec3(0)) {
    return Path(std::make_shared<VecList>(std::move(ends)), std::make_shared<VecList>(std::move(controllers)),
                std::make_shared<VecList>(std::move(vectors)), preVertical);
}

// The straight one-segment road (0, 0, 0) -> (0, 0, 10) that a first direction-based segment makes.
inline Path straightRoad() {
    Path p(Vec3(0));
    p.AddSegmentTowards(Vec3(0, 0, 1), 10, 2, 0.5f);
    return p;
}

// That road with a bend by direction: points (0, 0, 0), (0, 0, 10), (10, 0, 12).
inline Path bendRoad() {
    Path p = straightRoad();
    p.AddSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f);
    return p;
}

// Vectors equal to float precision (a few ulps of the largest component).
inline ::testing::AssertionResult near(Vec3 expected, Vec3 actual, float tolerance = 1e-5f) {
    float scale = std::max({1.0f, std::fabs(expected.x), std::fabs(expected.y), std::fabs(expected.z)});
    if (glm::length(expected - actual) <= tolerance * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

inline ::testing::AssertionResult near(const VecList& expected, const VecList& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "expected " << expected.size() << " vectors, got " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (auto r = near(expected[i], actual[i]); !r) return r << " at " << i;
    return ::testing::AssertionSuccess();
}

}   // namespace road::testing
