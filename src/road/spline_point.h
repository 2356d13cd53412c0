// src/road/spline_point.h - a place on a sampled road (position and orientation), and its vector helpers.
#pragma once
#include <array>
#include <vector>

#include "platform/core/math.h"

namespace road {

using platform::Quat;
using platform::Vec2;
using platform::Vec3;

class Path;

// Copied, never shared; stored with the scene inside lists. Local forward is the direction of
// travel, local up is as close to world up as that allows, local right points to the right edge.
struct SplinePoint {
    Vec3 position{0};
    Quat rotation = platform::identityQuat();

    SplinePoint() = default;
    // rotation = the look rotation of fwdDir (identity for a zero direction).
    SplinePoint(Vec3 pos, Vec3 fwdDir);

    // The point on segment `segmentIndex` at `ratio`, which is clamped to 0.001..0.999 first, so
    // a segment's exact end points are never reached. Raises std::out_of_range for a segment
    // that does not exist.
    static SplinePoint GetSplinePointAt(const Path& path, int segmentIndex, float ratio);

    // One unit above along local up: a position, not a direction.
    static Vec3 GetNormal(const SplinePoint& sp);
    static Vec3 GetNormal(const Path& path, int segmentIndex, float ratio);
    // One unit ahead along local forward: also a position.
    static Vec3 GetTan(const SplinePoint& sp);
    static Vec3 GetTan(const Path& path, int segmentIndex, float ratio);
    // [left, right]: `distance` along local -x, then along local +x.
    static std::array<Vec3, 2> GetSideVerts(const SplinePoint& sp, float distance);
    static std::array<Vec3, 2> GetSideVerts(const Path& path, int segmentIndex, float ratio, float distance);

    friend bool operator==(const SplinePoint&, const SplinePoint&) = default;
};

class Helper {
public:
    static Vec2 GetVectorFromTo(Vec2 vfrom, Vec2 vto) { return vto - vfrom; }
    static Vec3 VectorFromTo(Vec3 vfrom, Vec3 vto) { return vto - vfrom; }
    // A point given in the spline point's frame, placed in the world.
    static Vec3 LocToGlobPos(const SplinePoint& spToTransform, Vec3 localVector) {
        return spToTransform.position + spToTransform.rotation * localVector;
    }
    // A direction given in the spline point's frame, turned into the world.
    static Vec3 LocToGlobVector(const SplinePoint& spToTransform, Vec3 localVector) {
        return spToTransform.rotation * localVector;
    }
    // The vector from sp1 to sp2 (a vector, not a length).
    static Vec3 Distance(const SplinePoint& sp1, const SplinePoint& sp2) { return sp2.position - sp1.position; }
    // Appends a, b and c, in this order.
    template <class T> static void Add3(std::vector<T>& list, T a, T b, T c) {
        list.push_back(std::move(a));
        list.push_back(std::move(b));
        list.push_back(std::move(c));
    }
};

}   // namespace road
