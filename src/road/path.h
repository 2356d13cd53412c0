// src/road/path.h - the centre line of a curved road: a chain of cubic Bezier segments, its editing and sampling.
#pragma once
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/class_wide.h"
#include "platform/core/math.h"
#include "road/notification.h"
#include "road/spline_point.h"

namespace road {

using VecList = std::vector<Vec3>;

// Sampling that would take more work than kMaxSamplingSteps parameter steps (the path's estimated
// length over the spacing) or kMaxSamplingEvaluations curve evaluations is refused with this, and
// its message says which and what to change.
struct SamplingLimit : std::runtime_error {
    using std::runtime_error::runtime_error;
};
inline constexpr double kMaxSamplingSteps = 2'000'000;
inline constexpr long kMaxSamplingEvaluations = 40'000'000;

// Segment i runs from segmentEnds[i] to segmentEnds[i + 1], shaped by curveControllers[2i]
// (leaving point i) and curveControllers[2i + 1] (arriving at point i + 1). Even controller
// indices are a point's side B (leaving), odd ones its side A (arriving).
//
// Every read or write of a list position that does not exist raises std::out_of_range; the
// operation stops there and what it had already changed stays changed. Single-threaded: the
// authoring tool owns a path while it edits it; the running game only reads sampled points.
class Path {
public:
    // A path with the single point startPos and nothing else.
    explicit Path(Vec3 startPos);
    // Adopts the three lists themselves: the caller and the path see each other's changes.
    // Nothing is checked against the invariants; a null list raises std::invalid_argument
    // (a list cannot be missing).
    Path(std::shared_ptr<VecList> pts, std::shared_ptr<VecList> ctrlrs, std::shared_ptr<VecList> segVecs,
         Vec3 preVertDir);
    // Deep copy: new lists with the same vectors, so later edits of either leave the other alone.
    Path(const Path& copy);
    Path& operator=(const Path& copy);

    // Class-wide: fired after an editing operation changes any path (which one is not said).
    static inline platform::ClassWide<Notification> OnUpdated;

    // --- Properties (the lists themselves, not copies) ---
    VecList& SegmentEnds() { return *segmentEnds; }
    const VecList& SegmentEnds() const { return *segmentEnds; }
    VecList& CurveControllers() { return *curveControllers; }
    const VecList& CurveControllers() const { return *curveControllers; }
    VecList& SegmentVectors() { return *segmentVectors; }
    const VecList& SegmentVectors() const { return *segmentVectors; }
    Vec3 RecordedPreVerticalDir() const { return recordedPreVerticalDir; }

    int NumberOfPoints() const { return static_cast<int>(segmentEnds->size()); }
    int LastPointIndex() const { return NumberOfPoints() - 1; }   // -1 for an empty list
    Vec3 LastPoint() const;   // out_of_range when empty
    int NumberOfCrvCtrlrs() const { return static_cast<int>(curveControllers->size()); }
    int LastCrvCtrlrIndex() const { return NumberOfCrvCtrlrs() - 1; }
    Vec3 LastCrvController() const;   // out_of_range when empty
    int NumberOfSegs() const { return NumberOfPoints() > 1 ? NumberOfPoints() - 1 : 0; }
    bool IsFirstSegment() const { return NumberOfSegs() <= 0; }
    // How the path arrives at its end, as long as the last arm; (0, 0, 0.01) without a segment.
    Vec3 LastCtrlrToLastPoint() const;

    // --- Queries ---
    static bool IsSideBController(int i) { return i % 2 == 0; }
    static int IndexOfSideBCtrlrOfPoint(int i) { return 2 * i; }
    static int IndexOfPointOfCtrlr(int i) { return (i + (i & 1)) / 2; }
    // Shorter than 0.12; exactly 0.12 is long enough.
    static bool SegmentIsTooShortToBother(Vec3 vect) { return glm::length(vect) < 0.12f; }
    // [P0, P1, P2, P3] of segment i; out_of_range unless 0 <= i < NumberOfSegs.
    std::array<Vec3, 4> GetSegmentBezierPoints(int i) const;

    // --- Editing (each fires OnUpdated as noted; a too-short request is refused silently) ---
    // A segment ending at SegEnd that leaves the current end smoothly. Fires once.
    void AddSegmentAt(Vec3 SegEnd, float curveSpread);
    // A segment that continues the current heading by curveExtension, then bends toward dir.
    // Fires once.
    void AddSegmentTowards(Vec3 dir, float length, float curveExtension, float curveSpread);
    // A segment toward dir with the corner at the current end rounded off. Fires one to three times.
    void AppendSegmentTowards(Vec3 dir, float length, float curveExtension, float curveSpread);
    // A straight segment with both controllers at its midpoint. No check, no record, no notification.
    void AddStraightSegmentTowards(Vec3 segmentVector);
    // Tilts a vertical segment vector toward the last non-vertical request. Needs two recorded
    // segment vectors (out_of_range otherwise). No notification.
    void AdjustSegVector(Vec3& segmentVector);
    // Moves point i (and, with auto, its own controllers by the same offset). Fires once.
    void MovePoint(int i, Vec3 pos, bool autoMoveControllers);
    // Moves controller i and, with mirror, turns its partner across the point. Fires only when
    // the partner is updated.
    void MoveCurveController(int i, Vec3 pos, bool mirror, bool matchSize);

    // --- Sampling ---
    // Spline points about `spacing` apart, from ratio 0.001 of the first segment to 0.999 of the
    // last; meshLength is the length of the polyline through them. A path without segments
    // raises out_of_range; spacing <= 0 yields the first and the end point only. Every call ends:
    // past the work limits above it raises SamplingLimit before it returns.
    std::vector<SplinePoint> PathToVertexSpline(float spacing, float& meshLength) const;
    // The same walk, keeping only samples that turn more than minDeltaAngle degrees from the
    // sample before them (the first and the end point always). precision is the number of
    // step-back tries; <= 0 means none.
    std::vector<SplinePoint> PathToVertexSplineOpti(float spacing, float minDeltaAngle, float& meshLength,
                                                    int precision) const;

private:
    std::shared_ptr<VecList> segmentEnds;
    std::shared_ptr<VecList> curveControllers;
    std::shared_ptr<VecList> segmentVectors;
    Vec3 recordedPreVerticalDir{0};
};

// The parameter steps a sampler walks over `path` at `spacing` (what kMaxSamplingSteps bounds).
double samplingSteps(const Path& path, float spacing);

// Bounds-tested list access with a message naming the list, the index and the valid range.
const Vec3& listAt(const VecList& list, int i, const char* what);
Vec3& listAt(VecList& list, int i, const char* what);

}   // namespace road
