// src/road/spline_point.cpp - evaluating a segment into a spline point, and the points derived from one.
#include "road/spline_point.h"

#include <algorithm>

#include "road/path.h"

namespace road {

using platform::lerpClamped;

SplinePoint::SplinePoint(Vec3 pos, Vec3 fwdDir) : position(pos), rotation(platform::lookRotation(fwdDir)) {}

SplinePoint SplinePoint::GetSplinePointAt(const Path& path, int segmentIndex, float ratio) {
    // Never the exact ends: a segment built with a controller on its end point has no tangent there.
    float t = std::clamp(ratio, 0.001f, 0.999f);
    auto [p0, p1, p2, p3] = path.GetSegmentBezierPoints(segmentIndex);
    Vec3 a = lerpClamped(p0, p1, t), b = lerpClamped(p1, p2, t), c = lerpClamped(p2, p3, t);
    Vec3 d = lerpClamped(a, b, t), e = lerpClamped(b, c, t);
    return SplinePoint(lerpClamped(d, e, t), platform::normalizedOrZero(e - d));
}

Vec3 SplinePoint::GetNormal(const SplinePoint& sp) { return sp.position + sp.rotation * platform::kUp; }
Vec3 SplinePoint::GetNormal(const Path& path, int segmentIndex, float ratio) {
    return GetNormal(GetSplinePointAt(path, segmentIndex, ratio));
}

Vec3 SplinePoint::GetTan(const SplinePoint& sp) { return sp.position + sp.rotation * platform::kForward; }
Vec3 SplinePoint::GetTan(const Path& path, int segmentIndex, float ratio) {
    return GetTan(GetSplinePointAt(path, segmentIndex, ratio));
}

std::array<Vec3, 2> SplinePoint::GetSideVerts(const SplinePoint& sp, float distance) {
    return {sp.position + sp.rotation * Vec3(-distance, 0, 0), sp.position + sp.rotation * Vec3(distance, 0, 0)};
}
std::array<Vec3, 2> SplinePoint::GetSideVerts(const Path& path, int segmentIndex, float ratio, float distance) {
    return GetSideVerts(GetSplinePointAt(path, segmentIndex, ratio), distance);
}

}   // namespace road
