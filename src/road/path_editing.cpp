// src/road/path_editing.cpp - the editing operations that grow and reshape a road path.
#include <cmath>

#include "road/path.h"

namespace road {

using platform::normalizedOrZero;

namespace {

// The comparison is exact, so a leaning vector such as (0.1, 1, 0), whose normalised y is about
// 0.995, is not treated as vertical.
bool isVertical(Vec3 v) {
    float y = normalizedOrZero(v).y;
    return y == 1.0f || y == -1.0f;
}

}   // namespace

void Path::AddSegmentAt(Vec3 SegEnd, float curveSpread) {
    Vec3 last = LastPoint();
    if (SegmentIsTooShortToBother(SegEnd - last)) return;
    // Mirrors the arriving arm through the last point; (0, 0, 0.01) ahead for the first segment.
    Vec3 c1 = last + LastCtrlrToLastPoint();
    curveControllers->push_back(c1);
    // A spread of 0 puts the arriving controller on SegEnd, 1 puts it on c1, and 0.25 leaves it
    // three quarters of the way to SegEnd.
    curveControllers->push_back(c1 + (SegEnd - c1) * (1 - curveSpread));
    segmentEnds->push_back(SegEnd);
    OnUpdated.fire();
}

void Path::AddSegmentTowards(Vec3 dir, float length, float curveExtension, float curveSpread) {
    Vec3 v = dir * length;
    if (SegmentIsTooShortToBother(v)) return;
    segmentVectors->push_back(v);   // as requested, before any tilt
    if (IsFirstSegment()) {
        AddStraightSegmentTowards(v);
    } else {
        if (isVertical(v)) AdjustSegVector(v);
        Vec3 last = LastPoint();
        // With the end at the origin heading +z, an extension of 2, v = (10, 0, 0) and a spread of
        // 0.5, the bend is at (0, 0, 2), the new end at (10, 0, 2) and the controllers at (0, 0,
        // 1) and (5, 0, 2).
        Vec3 extension = last + normalizedOrZero(LastCtrlrToLastPoint()) * curveExtension;
        curveControllers->push_back(last + (extension - last) * curveSpread);
        Vec3 end = extension + v;
        segmentEnds->push_back(end);
        curveControllers->push_back(end + (extension - end) * curveSpread);
    }
    OnUpdated.fire();
}

void Path::AddStraightSegmentTowards(Vec3 segmentVector) {
    Vec3 last = LastPoint();
    curveControllers->push_back(last + segmentVector * 0.5f);
    segmentEnds->push_back(last + segmentVector);
    curveControllers->push_back(LastCrvController());
}

void Path::AdjustSegVector(Vec3& segmentVector) {
    // The caller has already pushed the current request, so the one before it is second from the
    // end.
    Vec3 previous = listAt(*segmentVectors, static_cast<int>(segmentVectors->size()) - 2, "segment vector");
    Vec3 n = normalizedOrZero(previous);
    // Skipped after a vertical request, so a run of them keeps the last sloping or level heading.
    if (std::fabs(n.y) != 1.0f) recordedPreVerticalDir = n;
    // After heading (0, 0, 1), a request of (0, 10, 0) becomes (0, 9, 0.05).
    float x = segmentVector.x == 0 ? recordedPreVerticalDir.x * 0.05f : segmentVector.x;
    float z = segmentVector.z == 0 ? recordedPreVerticalDir.z * 0.05f : segmentVector.z;
    segmentVector = Vec3(x, segmentVector.y * 0.9f, z);
}

void Path::AppendSegmentTowards(Vec3 dir, float length, float curveExtension, float curveSpread) {
    Vec3 v = dir * length;
    if (SegmentIsTooShortToBother(v)) return;
    segmentVectors->push_back(v);
    if (IsFirstSegment()) {
        AddStraightSegmentTowards(v);
        OnUpdated.fire();
        return;
    }
    if (isVertical(v)) AdjustSegVector(v);
    if (curveExtension < 0.1f) {
        // This call fires OnUpdated itself.
        AddSegmentTowards(normalizedOrZero(v), glm::length(v), 0, curveSpread);
        return;
    }
    // Round the corner at the old end O: pull the end back along the arriving segment, then
    // bridge to a point as far past O in the new direction.
    Vec3 corner = LastPoint();
    int k = LastPointIndex();
    Vec3 pulledBack = corner + normalizedOrZero(LastCrvController() - corner) * curveExtension;
    // The arriving controller stays put because it defines the line the end is pulled back along.
    MovePoint(k, pulledBack, false);
    curveControllers->push_back(pulledBack + (corner - pulledBack) * curveSpread);
    Vec3 end = corner + normalizedOrZero(v) * curveExtension;
    segmentEnds->push_back(end);
    curveControllers->push_back(end + (corner - end) * curveSpread);
    // Shortened by the part the bridge already covers, so the road ends at corner + v. Extension 0
    // with spread 1 puts both controllers on the segment's start, which keeps it straight. A
    // remainder under 0.12 is refused, and the road then ends at the bridge.
    AddSegmentTowards(normalizedOrZero(v), glm::length(v) - curveExtension, 0, 1);
    OnUpdated.fire();
}

void Path::MovePoint(int i, Vec3 pos, bool autoMoveControllers) {
    Vec3& point = listAt(*segmentEnds, i, "point");
    Vec3 offset = pos - point;
    point = pos;
    if (autoMoveControllers) {
        // The last point has no leaving controller and the first no arriving one.
        if (i < LastPointIndex()) listAt(*curveControllers, 2 * i, "curve controller") += offset;
        if (i > 0) listAt(*curveControllers, 2 * i - 1, "curve controller") += offset;
    }
    OnUpdated.fire();
}

void Path::MoveCurveController(int i, Vec3 pos, bool mirror, bool matchSize) {
    listAt(*curveControllers, i, "curve controller") = pos;
    if (i == 0 || !mirror) return;
    if (i == NumberOfCrvCtrlrs() - 1) return;
    int b = IndexOfPointOfCtrlr(i);
    // Controllers 3 and 4 are partners across point 2.
    int j = (i & 1) ? i + 1 : i - 1;
    Vec3 point = listAt(*segmentEnds, b, "point");
    Vec3 arm = point - pos;
    Vec3& partner = listAt(*curveControllers, j, "curve controller");
    // Without matchSize the partner turns to the opposite direction but keeps its own distance
    // from the point.
    if (matchSize)
        partner = point + arm;
    else
        partner = point + normalizedOrZero(arm) * glm::length(partner - point);
    OnUpdated.fire();
}

}   // namespace road
