// tests/road/sampling_test.cpp - points on a segment, the points derived from them, and both samplers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "road/path.h"
#include "road/spline_point.h"
#include "road_test_support.h"

namespace road {
namespace {

using testing::near;
using testing::pathOf;

// Pins down how a path becomes positioned, oriented points, first with fixed numbers and then
// against a slow model of the walk. Roads go through even or turns, which bundle the returned
// points and the length written through a reference into one Sampled. sameBits compares such
// points exactly, while polylineLength recomputes a length from the points alone. statedSteps
// walks the same road independently and returns nothing when it cannot finish, so a random road is
// compared only where that model ends; the others still show that the real samplers return.
bool sameBits(const SplinePoint& a, const SplinePoint& b) {
    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, while a NaN equals itself if
    // its bits are the same.
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0;
}

TEST(SplinePoint, RatiosAreClampedShortOfTheSegmentEnds) {
    Path p = testing::bendRoad();
    for (int segment : {0, 1}) {
        SplinePoint start = SplinePoint::GetSplinePointAt(p, segment, 0.001f);
        SplinePoint end = SplinePoint::GetSplinePointAt(p, segment, 0.999f);
        for (float ratio : {0.0f, -5.0f})
            EXPECT_TRUE(sameBits(start, SplinePoint::GetSplinePointAt(p, segment, ratio)));
        for (float ratio : {1.0f, 7.0f}) EXPECT_TRUE(sameBits(end, SplinePoint::GetSplinePointAt(p, segment, ratio)));
    }
    EXPECT_THROW(SplinePoint::GetSplinePointAt(p, 2, 0.5f), std::out_of_range);
    EXPECT_THROW(SplinePoint::GetNormal(p, -1, 0.5f), std::out_of_range);
    EXPECT_THROW(SplinePoint::GetSideVerts(p, 2, 0.5f, 1), std::out_of_range);
}

TEST(SplinePoint, StraightSegmentAndItsDerivedPoints) {
    Path p = testing::straightRoad();
    SplinePoint start = SplinePoint::GetSplinePointAt(p, 0, 0);
    // Ratio 0 means 0.001 of the curve, hence z = 0.014985 and not 0; the far end mirrors it, 10 -
    // 0.014985 = 9.985015.
    EXPECT_TRUE(near(Vec3(0, 0, 0.014985f), start.position));
    EXPECT_TRUE(near(Vec3(0, 0, 9.985015f), SplinePoint::GetSplinePointAt(p, 0, 1).position));
    EXPECT_EQ(start.rotation, platform::identityQuat());

    SplinePoint mid = SplinePoint::GetSplinePointAt(p, 0, 0.3f);
    float z = mid.position.z;
    auto sides = SplinePoint::GetSideVerts(p, 0, 0.3f, 2);
    EXPECT_TRUE(near(Vec3(-2, 0, z), sides[0]));
    EXPECT_TRUE(near(Vec3(2, 0, z), sides[1]));
    // Both results are points, not directions: one unit up from the sample for the normal, one
    // unit ahead for the tangent.
    EXPECT_TRUE(near(Vec3(0, 1, z), SplinePoint::GetNormal(p, 0, 0.3f)));
    EXPECT_TRUE(near(Vec3(0, 0, z + 1), SplinePoint::GetTan(p, 0, 0.3f)));
}

TEST(SplinePoint, LookRotationOfEveryKindOfHeading) {
    struct Case {
        const char* name;
        Vec3 forward;
        Vec3 right, up;
    };
    // Right follows up x forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). For a vertical heading that
    // product is zero, so those cases fix right at +x instead.
    const Case cases[] = {
        {"ahead", Vec3(0, 0, 3), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {"heading +x: the right is -z", Vec3(2, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)},
        {"climbing", Vec3(0, 1, 1), Vec3(1, 0, 0), glm::normalize(Vec3(0, 1, -1))},
        {"straight up: right stays +x", Vec3(0, 5, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
        {"straight down", Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
        {"no direction: identity", Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplinePoint sp(Vec3(1, 2, 3), c.forward);
        EXPECT_TRUE(near(c.right, sp.rotation * platform::kRight));
        EXPECT_TRUE(near(c.up, sp.rotation * platform::kUp));
        // Normalizing a zero vector gives NaN, so the case without direction is judged by right
        // and up alone.
        if (c.forward != Vec3(0)) {
            EXPECT_TRUE(near(glm::normalize(c.forward), sp.rotation * platform::kForward));
        }
        auto sides = SplinePoint::GetSideVerts(sp, 2);
        EXPECT_TRUE(near(sp.position - c.right * 2.0f, sides[0]));
        EXPECT_TRUE(near(sp.position + c.right * 2.0f, sides[1]));
    }
}

TEST(Helper, VectorsBetweenAndWithinSplinePoints) {
    SplinePoint sp(Vec3(1, 0, 1), Vec3(1, 0, 0));   // heading +x: right is -z
    EXPECT_TRUE(near(Vec3(1, 0, -1), Helper::LocToGlobPos(sp, Vec3(2, 0, 0))));
    EXPECT_TRUE(near(Vec3(3, 0, 1), Helper::LocToGlobPos(sp, Vec3(0, 0, 2))));
    // A vector is only rotated; the point's position must not be added.
    EXPECT_TRUE(near(Vec3(0, 0, -2), Helper::LocToGlobVector(sp, Vec3(2, 0, 0))));
    // Distance gives the offset per axis, second minus first: (4, 4, 4) - (1, 0, 1) = (3, 4, 3).
    EXPECT_EQ(Helper::Distance(sp, SplinePoint(Vec3(4, 4, 4), Vec3(0, 0, 1))), Vec3(3, 4, 3));
    EXPECT_EQ(Helper::VectorFromTo(Vec3(1, 2, 3), Vec3(0)), Vec3(-1, -2, -3));
    EXPECT_EQ(Helper::GetVectorFromTo(Vec2(1, 2), Vec2(4, 4)), Vec2(3, 2));
    std::vector<int> list{7};
    Helper::Add3(list, 1, 2, 3);
    EXPECT_EQ(list, (std::vector<int>{7, 1, 2, 3}));
}

// ---- samplers --------------------------------------------------------------------------------

struct Sampled {
    std::vector<SplinePoint> points;
    // Length along every sample the walk took. With only turns kept it can exceed the polyline
    // through points, since dropped samples still count.
    float meshLength = 0;
};

Sampled even(const Path& p, float spacing) {
    Sampled s;
    s.points = p.PathToVertexSpline(spacing, s.meshLength);
    return s;
}
Sampled turns(const Path& p, float spacing, float minDeltaAngle, int precision) {
    Sampled s;
    s.points = p.PathToVertexSplineOpti(spacing, minDeltaAngle, s.meshLength, precision);
    return s;
}

// Adds the pieces from front to back in float, the order in which the walk adds them, so that
// rounding stays close to the sampler's own sum. Fewer than two points give 0.
float polylineLength(const std::vector<SplinePoint>& points) {
    float length = 0;
    for (std::size_t k = 1; k < points.size(); ++k) length += glm::distance(points[k - 1].position, points[k].position);
    return length;
}

TEST(Sampling, WorkedExamples) {
    struct Case {
        const char* name;
        Path path;
        std::function<Sampled(const Path&)> sample;
        std::size_t points;
        // Zero is a marker: the test then expects the straight distance between the first and last
        // point.
        float meshLength;
    };
    // On the straight road the length is 9.985015 - 0.014985 = 9.97003 whatever is kept. Eleven
    // points are both ends and nine samples between; with turns only, no sample turns and just the
    // ends remain. An angle of 0 still drops a turn of exactly 0, while -1 lets all through, which
    // is why the bend yields 24 points instead of 13.
    const Case cases[] = {
        {"straight, even", testing::straightRoad(), [](const Path& p) { return even(p, 1); }, 11, 9.97003f},
        {"straight, turns only", testing::straightRoad(), [](const Path& p) { return turns(p, 1, 1, 4); }, 2, 9.97003f},
        {"straight, angle 0 still drops unturned samples", testing::straightRoad(),
         [](const Path& p) { return turns(p, 1, 0, 4); }, 2, 9.97003f},
        {"spacing longer than the road, even", testing::bendRoad(), [](const Path& p) { return even(p, 100); }, 2, 0},
        {"spacing longer than the road, turns only", testing::bendRoad(),
         [](const Path& p) { return turns(p, 100, 1, 4); }, 2, 0},
        {"bend, turns only", testing::bendRoad(), [](const Path& p) { return turns(p, 1, 1, 4); }, 13, 20.34f},
        {"bend, every sample kept", testing::bendRoad(), [](const Path& p) { return turns(p, 1, -1, 4); }, 24, 20.34f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sampled s = c.sample(c.path);
        ASSERT_EQ(s.points.size(), c.points);
        EXPECT_TRUE(sameBits(s.points.front(), SplinePoint::GetSplinePointAt(c.path, 0, 0.001f)));
        EXPECT_TRUE(
            sameBits(s.points.back(), SplinePoint::GetSplinePointAt(c.path, c.path.NumberOfSegs() - 1, 0.999f)));
        float expected =
            c.meshLength > 0 ? c.meshLength : glm::distance(s.points.front().position, s.points.back().position);
        // 20.34 is rounded to two decimals and so gets a wider tolerance; comparing it with ==
        // works because both sides come from the same literal.
        EXPECT_NEAR(s.meshLength, expected, c.meshLength == 20.34f ? 0.005f : 1e-5f);
    }
}

TEST(Sampling, EvenSamplesAreAtMostOneSpacingApartAndMeshLengthIsTheirPolyline) {
    Sampled s = even(testing::straightRoad(), 1);
    for (std::size_t k = 1; k < s.points.size(); ++k)
        EXPECT_LE(glm::distance(s.points[k - 1].position, s.points[k].position), 1.0f) << k;
    EXPECT_FLOAT_EQ(s.meshLength, polylineLength(s.points));
}

TEST(Sampling, TheBendKeepsEveryBendSampleAndNoStraightOne) {
    Path p = testing::bendRoad();
    Sampled all = turns(p, 1, -1, 4), kept = turns(p, 1, 1, 4);
    // The first segment runs along +z: apart from the first point, nothing kept lies on it.
    for (std::size_t k = 1; k < kept.points.size(); ++k) EXPECT_GT(kept.points[k].position.z, 10.0f) << k;
    std::size_t onBend = 0;
    for (const SplinePoint& sp : all.points) onBend += sp.position.z > 10.0f;
    EXPECT_EQ(kept.points.size(), onBend + 1);
    // Exact equality holds because filtering does not alter the walk: a dropped sample still adds
    // its distance and becomes the next one's predecessor.
    EXPECT_EQ(kept.meshLength, all.meshLength);
}

// The step-back at a segment join can never come within spacing of a sample far back in the
// segment before; the even sampler gives up after 100 tries and takes the sample it reached.
TEST(Sampling, EvenStepBackAtAJoinIsBounded) {
    Sampled s = even(testing::bendRoad(), 1);
    EXPECT_EQ(s.points.size(), 22u);
    EXPECT_FLOAT_EQ(s.meshLength, polylineLength(s.points));
    EXPECT_NEAR(s.meshLength, 20.378f, 0.001f);
}

TEST(Sampling, SpacingThatCannotAdvanceGivesTheEndsOnly) {
    Path p = testing::bendRoad();
    // Each value spoils the step differently: 0 does not move, -1 would walk backwards, NAN makes
    // each < and > false, and INFINITY leaps past any end.
    for (float spacing : {0.0f, -1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(spacing);
        for (const Sampled& s : {even(p, spacing), turns(p, spacing, 1, 4)}) {
            ASSERT_EQ(s.points.size(), 2u);
            EXPECT_FLOAT_EQ(s.meshLength, glm::distance(s.points[0].position, s.points[1].position));
        }
    }
}

TEST(Sampling, ZeroLengthSegmentGivesNoSamplesAndNoNaN) {
    // MovePoint can fold a segment to a single place; the road before and after it still samples.
    Path p = testing::bendRoad();
    p.AddSegmentAt(Vec3(10, 0, 20), 0.5f);
    p.MovePoint(2, Vec3(10, 0, 12), false);
    // Segment 1 uses ends 1 and 2 and controllers 2 and 3, so all four have to be put at (0, 0,
    // 10). Its length estimate is then 0, and a step of spacing / 0 would be infinite.
    p.CurveControllers()[2] = p.CurveControllers()[3] = Vec3(0, 0, 10);
    p.MovePoint(1, Vec3(0, 0, 10), false);
    p.SegmentEnds()[2] = Vec3(0, 0, 10);
    p.CurveControllers()[3] = Vec3(0, 0, 10);
    ASSERT_EQ(p.GetSegmentBezierPoints(1),
              (std::array<Vec3, 4>{Vec3(0, 0, 10), Vec3(0, 0, 10), Vec3(0, 0, 10), Vec3(0, 0, 10)}));
    for (const Sampled& s : {even(p, 1), turns(p, 1, -1, 4)}) {
        ASSERT_GT(s.points.size(), 10u);
        for (const SplinePoint& sp : s.points) {
            EXPECT_TRUE(std::isfinite(sp.position.x) && std::isfinite(sp.position.z));
            EXPECT_TRUE(std::isfinite(sp.rotation.w));
        }
        EXPECT_TRUE(sameBits(s.points.back(), SplinePoint::GetSplinePointAt(p, 2, 1)));
    }
}

TEST(Sampling, PathWithoutSegmentRaises) {
    float length = 0;
    Path p(Vec3(0));
    EXPECT_THROW(p.PathToVertexSpline(1, length), std::out_of_range);
    EXPECT_THROW(p.PathToVertexSplineOpti(1, 1, length, 4), std::out_of_range);
}

TEST(Sampling, PrecisionZeroOrLessTakesTheFirstSampleBeyondSpacing) {
    Path p = testing::bendRoad();
    // Without refinement rounds nothing moves a sample back, so 0 and -3 must agree bit for bit.
    Sampled none = turns(p, 1, -1, 0), negative = turns(p, 1, -1, -3);
    ASSERT_EQ(none.points.size(), negative.points.size());
    for (std::size_t k = 0; k < none.points.size(); ++k) EXPECT_TRUE(sameBits(none.points[k], negative.points[k]));
    bool someBeyond = false;
    // Stops before the last point, because the end is added whatever its distance and would prove
    // nothing about the samples.
    for (std::size_t k = 1; k + 1 < none.points.size(); ++k)
        someBeyond |= glm::distance(none.points[k - 1].position, none.points[k].position) > 1.0f;
    EXPECT_TRUE(someBeyond);
}

// ---- the samplers against the stated steps, followed literally -------------------------------

// The stated steps word for word (with the even sampler's step-back bound, without which they
// do not end on a plain bend), or nothing when they have not ended after a very long walk.
std::optional<Sampled> statedSteps(const Path& path, float spacing, bool keepTurnsOnly, float minDeltaAngle,
                                   int precision) {
    Sampled out;
    // The last sample taken, kept or not. It lives outside the segment loop, so spacing is
    // measured across joins too.
    SplinePoint prev = SplinePoint::GetSplinePointAt(path, 0, 0);
    out.points.push_back(prev);
    for (int i = 0; i < path.NumberOfSegs(); ++i) {
        auto p = path.GetSegmentBezierPoints(i);
        // Chord plus half the control polygon: a chord of 10 and a polygon of 20 give 10 + 20 *
        // 0.5 = 20, so spacing 1 makes a step of 1 / 20 = 0.05.
        float estimated = glm::distance(p[0], p[3]) +
                          (glm::distance(p[0], p[1]) + glm::distance(p[1], p[2]) + glm::distance(p[2], p[3])) * 0.5f;
        float step = spacing / estimated;
        // Written as a negation so that NaN is caught too; a zero estimate gives an infinite step
        // and ends here as well.
        if (!(step > 0) || !std::isfinite(step)) return std::nullopt;
        // Turn keeping can take back precision * step / precision, one whole step, which may put t
        // where it was. Even sampling goes back in hundredths, also one whole step over its 100
        // tries.
        float stepBack = keepTurnsOnly ? (1.0f / float(precision)) * step : step * 0.01f;
        long repetitions = 0;
        float t = 0;
        while (t < 1) {
            if (++repetitions > 200000) return std::nullopt;
            // t can pass 1, where the point is clamped to 0.999. If stepping back then brings t
            // below 1 again, the loop goes on.
            t = t + step;
            SplinePoint s = SplinePoint::GetSplinePointAt(path, i, t);
            if (glm::distance(prev.position, s.position) < spacing) continue;
            if (keepTurnsOnly) {
                for (int r = 0; r < precision; ++r)
                    if (glm::distance(prev.position, s.position) > spacing) {
                        t = t - stepBack;
                        s = SplinePoint::GetSplinePointAt(path, i, t);
                    }
                // The turn is measured from the previous sample, not from the last kept point, so
                // a bend counts by its turn per sample.
                if (platform::rotationAngle(s.rotation, prev.rotation) > minDeltaAngle) out.points.push_back(s);
            } else {
                for (int r = 0; r < 100 && glm::distance(prev.position, s.position) > spacing; ++r) {
                    t = t - stepBack;
                    s = SplinePoint::GetSplinePointAt(path, i, t);
                }
                out.points.push_back(s);
            }
            out.meshLength += glm::distance(prev.position, s.position);
            prev = s;
        }
        // The end is added once, without a spacing or angle check, and measured from whichever
        // sample came last, even one in an earlier segment.
        if (i == path.NumberOfSegs() - 1) {
            SplinePoint end = SplinePoint::GetSplinePointAt(path, i, 1);
            out.points.push_back(end);
            out.meshLength += glm::distance(prev.position, end.position);
        }
    }
    return out;
}

// A road that makes the turn-keeping walk stall: a long straight, then a segment added at a
// position close ahead, whose first controller mirrors the straight's long arm. Within one
// step-back of its start the curve moves more than a spacing, so every try returns t to the
// previous sample.
Path stallingRoad() {
    Path p(Vec3(0));
    p.AddSegmentTowards(Vec3(0, 0, 1), 50, 0, 0);
    p.AddSegmentAt(Vec3(1, 0, 52), 0.5f);
    return p;
}

TEST(Sampling, TurnKeepingWalkThatWouldStallEnds) {
    Path p = stallingRoad();
    for (int precision : {1, 2}) {
        SCOPED_TRACE(precision);
        // The angle differs from the one passed to turns below, which makes no difference: it
        // decides what is kept, not where the walk goes.
        ASSERT_FALSE(statedSteps(p, 1, true, 1, precision).has_value()) << "the stated steps end here after all";
        Sampled s = turns(p, 1, -1, precision);
        ASSERT_GT(s.points.size(), 2u);
        EXPECT_FLOAT_EQ(s.meshLength, polylineLength(s.points));
        // The walk goes on along the road: no sample is taken twice, and the end comes last.
        for (std::size_t k = 1; k < s.points.size(); ++k) EXPECT_FALSE(sameBits(s.points[k - 1], s.points[k])) << k;
        // The end is taken at ratio 0.999, so it lies slightly short of the true point; hence the
        // wider tolerance.
        EXPECT_TRUE(near(Vec3(1, 0, 52), s.points.back().position, 0.01f));
    }
}

// Work the walk cannot finish in reasonable time is refused before it starts, with the reason.
TEST(Sampling, WorkPastTheLimitsIsRefusedAtOnce) {
    Path straight(Vec3(0));
    straight.AddStraightSegmentTowards(Vec3(0, 0, 100));
    Path hugeCurve(Vec3(0));
    hugeCurve.AddSegmentTowards(Vec3(0, 0, 1), 10, 2, 0.5f);
    hugeCurve.AddSegmentTowards(Vec3(1, 0, 0), 10, 123456789, 0.5f);   // the join's controller goes far out
    struct Case {
        const char* name;
        const Path& path;
        float spacing;
    };
    // The straight would need about 100 / 1e-7 = 1e9 samples; the curve is refused for its size,
    // at an ordinary spacing of 1.
    for (const Case& c : {Case{"a spacing of 1e-7 on 100 m", straight, 1e-7f}, Case{"a huge curve", hugeCurve, 1}}) {
        SCOPED_TRACE(c.name);
        float length = 0;
        EXPECT_THROW(c.path.PathToVertexSpline(c.spacing, length), SamplingLimit);
        EXPECT_THROW(c.path.PathToVertexSplineOpti(c.spacing, 1, length, 4), SamplingLimit);
        // EXPECT_THROW discards the exception, so the call is repeated to read its message.
        try {
            c.path.PathToVertexSplineOpti(c.spacing, 1, length, 4);
        } catch (const SamplingLimit& e) {
            EXPECT_NE(std::string(e.what()).find("more than the limit"), std::string::npos) << e.what();
        }
    }
    float length = 0;
    // About 100 / 0.01 = 10000 samples are expected, so the limits must leave room for that many.
    EXPECT_GT(straight.PathToVertexSpline(0.01f, length).size(), 9000u);   // well under the limit: walked
}

// Random roads built only by the editing operations: every call ends, and wherever the stated
// steps end, both samplers give exactly their points and length, bit for bit.
TEST(Sampling, MatchesTheStatedStepsOnRandomRoads) {
    // The fixed seed repeats the same roads on each run, though the standard leaves the
    // distribution's algorithm open, so another library may build different ones.
    std::mt19937 random(20240611);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto direction = [&] { return Vec3(uniform(-1, 1), uniform(-0.3f, 0.3f), uniform(0.2f, 1)); };
    int compared = 0, stalled = 0;
    for (int road = 0; road < 300; ++road) {
        Path p(Vec3(uniform(-5, 5), 0, uniform(-5, 5)));
        int operations = 1 + int(random() % 8);
        for (int k = 0; k < operations; ++k) {
            switch (random() % 5) {
                case 0:
                    p.AddSegmentAt(p.LastPoint() + direction() * uniform(1, 15), uniform(0, 1));
                    break;
                case 1:
                    p.AddSegmentTowards(direction(), uniform(0.5f, 20), uniform(0, 6), uniform(0, 1));
                    break;
                case 2:
                    p.AppendSegmentTowards(direction(), uniform(0.5f, 20), uniform(0, 6), uniform(0, 1));
                    break;
                case 3:
                    p.MovePoint(int(random() % unsigned(p.NumberOfPoints())),
                                p.LastPoint() + direction() * uniform(0, 5), random() % 2 == 0);
                    break;
                default:
                    // Before the first segment there may be no controller, and a remainder by 0 is
                    // undefined.
                    if (p.NumberOfCrvCtrlrs() > 0) {
                        int c = int(random() % unsigned(p.NumberOfCrvCtrlrs()));
                        p.MoveCurveController(c, p.CurveControllers()[std::size_t(c)] + direction() * uniform(0, 4),
                                              true, random() % 2 == 0);
                    }
            }
        }
        if (p.NumberOfSegs() == 0) continue;
        float spacing = std::array<float, 3>{0.5f, 1, 2}[random() % 3];
        float minDeltaAngle = std::array<float, 4>{-1, 0, 1, 3}[random() % 4];
        int precision = 1 + int(random() % 6);
        for (bool keepTurnsOnly : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "road " << road << (keepTurnsOnly ? " turns" : " even") << " spacing "
                                              << spacing << " precision " << precision);
            // The real sampler runs before the model, so it has to return on stalling roads as
            // well.
            Sampled ours = keepTurnsOnly ? turns(p, spacing, minDeltaAngle, precision) : even(p, spacing);
            std::optional<Sampled> stated = statedSteps(p, spacing, keepTurnsOnly, minDeltaAngle, precision);
            if (!stated) {
                ++stalled;
                continue;
            }
            ++compared;
            ASSERT_EQ(ours.points.size(), stated->points.size());
            for (std::size_t k = 0; k < ours.points.size(); ++k)
                ASSERT_TRUE(sameBits(ours.points[k], stated->points[k])) << k;
            // Exact float equality requires the additions in the same order, so regrouping the sum
            // in a sampler can fail here.
            EXPECT_EQ(ours.meshLength, stated->meshLength);
        }
    }
    // At most 300 * 2 = 600 comparisons are possible; this floor keeps skipped and stalled roads
    // from emptying the test.
    EXPECT_GT(compared, 400);
    EXPECT_GT(stalled, 0) << "no random road stalls: the guard is not exercised";
}

}   // namespace
}   // namespace road
