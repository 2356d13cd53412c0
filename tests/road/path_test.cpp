// tests/road/path_test.cpp - the path model: construction, properties, queries and the notification.
#include <gtest/gtest.h>

#include "road/path.h"
#include "road_test_support.h"

namespace road {
namespace {

using testing::near;
using testing::pathOf;

TEST(Path, StartsAsOnePointWithNoSegment) {
    Path p(Vec3(1, 2, 3));
    EXPECT_EQ(p.NumberOfPoints(), 1);
    EXPECT_EQ(p.LastPointIndex(), 0);
    EXPECT_EQ(p.NumberOfSegs(), 0);
    EXPECT_EQ(p.NumberOfCrvCtrlrs(), 0);
    EXPECT_TRUE(p.IsFirstSegment());
    EXPECT_EQ(p.LastPoint(), Vec3(1, 2, 3));
    // With no controller to measure from, a tiny arm along z stands in. It is also where the first
    // controller goes when the first segment is added by position.
    EXPECT_EQ(p.LastCtrlrToLastPoint(), Vec3(0, 0, 0.01f));
    EXPECT_EQ(p.RecordedPreVerticalDir(), Vec3(0));
    EXPECT_TRUE(p.SegmentVectors().empty());
    // A lone point has neither a segment nor a controller, and asking for one throws instead of
    // returning a default.
    EXPECT_THROW(p.GetSegmentBezierPoints(0), std::out_of_range);
    EXPECT_THROW(p.LastCrvController(), std::out_of_range);
}

TEST(Path, CountsFollowThePointList) {
    struct Case {
        int points;
        int lastPointIndex, segments;
        bool firstSegment;
    };
    // Segments are points - 1 but never below 0, so an empty path and a single point both report
    // none. The last controller index is 2 * segments - 1: 7 for five points, -1 without segments.
    const Case cases[] = {{0, -1, 0, true}, {1, 0, 0, true}, {2, 1, 1, false}, {5, 4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The max keeps the empty case at zero controllers; otherwise -2 would be cast to an
        // enormous unsigned size.
        Path p = pathOf(VecList(std::size_t(c.points), Vec3(0)), VecList(std::size_t(2 * std::max(0, c.points - 1))));
        EXPECT_EQ(p.NumberOfPoints(), c.points);
        EXPECT_EQ(p.LastPointIndex(), c.lastPointIndex);
        EXPECT_EQ(p.NumberOfSegs(), c.segments);
        EXPECT_EQ(p.IsFirstSegment(), c.firstSegment);
        EXPECT_EQ(p.LastCrvCtrlrIndex(), 2 * c.segments - 1);
    }
    // A path may be built over empty lists, but a missing list is refused at construction.
    Path empty = pathOf({}, {});
    EXPECT_THROW(empty.LastPoint(), std::out_of_range);
    EXPECT_THROW(empty.GetSegmentBezierPoints(0), std::out_of_range);
    EXPECT_THROW(Path(nullptr, std::make_shared<VecList>(), std::make_shared<VecList>(), Vec3(0)),
                 std::invalid_argument);
}

TEST(Path, BezierPointsOfEachSegmentAndNoOther) {
    Path p = pathOf({Vec3(0), Vec3(0, 0, 10), Vec3(10, 0, 12)},
                    {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 11), Vec3(5, 0, 12)});
    // Segment i runs from point i to i + 1 with controllers 2i and 2i + 1, so segment 1 takes
    // points 1 and 2 and controllers 2 and 3.
    EXPECT_EQ(p.GetSegmentBezierPoints(1),
              (std::array<Vec3, 4>{Vec3(0, 0, 10), Vec3(0, 0, 11), Vec3(5, 0, 12), Vec3(10, 0, 12)}));
    EXPECT_EQ(p.LastCtrlrToLastPoint(), Vec3(5, 0, 0));
    EXPECT_EQ(p.LastCrvController(), Vec3(5, 0, 12));
    for (int bad : {-1, 2, 100}) EXPECT_THROW(p.GetSegmentBezierPoints(bad), std::out_of_range) << bad;
}

TEST(Path, FirstSegmentByDirection) {
    Path p = testing::straightRoad();
    EXPECT_EQ(p.GetSegmentBezierPoints(0),
              (std::array<Vec3, 4>{Vec3(0), Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 10)}));
    // From the controller at (0, 0, 5) to the end at (0, 0, 10). The next segment continues along
    // this arm.
    EXPECT_EQ(p.LastCtrlrToLastPoint(), Vec3(0, 0, 5));
}

TEST(Path, ControllerAndPointIndicesInvertEachOther) {
    // The point is (c + 1) / 2 in whole numbers: controllers 3 and 4 both belong to point 2. Even
    // indices are side B, the arm leaving the point.
    const int pointOfController[] = {0, 1, 1, 2, 2, 3};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(Path::IndexOfPointOfCtrlr(c), pointOfController[c]) << c;
        EXPECT_EQ(Path::IsSideBController(c), c % 2 == 0) << c;
    }
    for (int p = 0; p < 50; ++p) {
        EXPECT_EQ(Path::IndexOfPointOfCtrlr(Path::IndexOfSideBCtrlrOfPoint(p)), p);
        // Point 0 has no arriving controller, as 2 * 0 - 1 would be -1.
        if (p >= 1) {
            EXPECT_EQ(Path::IndexOfPointOfCtrlr(2 * p - 1), p);
        }
    }
}

TEST(Path, TooShortBelowTwelveHundredths) {
    // The limit itself is long enough; only lengths strictly below it are too short.
    EXPECT_FALSE(Path::SegmentIsTooShortToBother(Vec3(0.12f, 0, 0)));
    EXPECT_FALSE(Path::SegmentIsTooShortToBother(Vec3(0, -0.12f, 0)));
    EXPECT_TRUE(Path::SegmentIsTooShortToBother(Vec3(0, 0, 0.1199f)));
    EXPECT_TRUE(Path::SegmentIsTooShortToBother(Vec3(0)));
}

// A copied or assigned path gets lists of its own, while a path built from list pointers works on
// the caller's lists.
TEST(Path, CopyIsDeepAndListConstructorShares) {
    Path source = testing::straightRoad();
    Path copy(source);
    copy.AddSegmentAt(Vec3(5, 0, 20), 0.5f);
    EXPECT_EQ(source.NumberOfPoints(), 2);
    EXPECT_EQ(source.NumberOfCrvCtrlrs(), 2);
    EXPECT_EQ(copy.NumberOfPoints(), 3);

    Path assigned(Vec3(9));
    assigned = source;
    assigned.MovePoint(0, Vec3(1, 1, 1), true);
    EXPECT_EQ(source.SegmentEnds()[0], Vec3(0));

    auto ends = std::make_shared<VecList>(source.SegmentEnds());
    auto controllers = std::make_shared<VecList>(source.CurveControllers());
    auto vectors = std::make_shared<VecList>(source.SegmentVectors());
    Path shared(ends, controllers, vectors, Vec3(0, 0, 1));
    // The segment goes straight into the caller's lists: ends grow from 2 to 3, controllers from 2
    // to 4 and vectors from 1 to 2.
    shared.AddSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f);
    EXPECT_EQ(ends->size(), 3u);
    EXPECT_EQ(controllers->size(), 4u);
    EXPECT_EQ(vectors->size(), 2u);
    EXPECT_EQ(&shared.SegmentEnds(), ends.get());
    EXPECT_EQ(shared.RecordedPreVerticalDir(), Vec3(0, 0, 1));
    // Sharing works the other way too: a point pushed from outside becomes the path's last point.
    ends->push_back(Vec3(50));
    EXPECT_EQ(shared.LastPoint(), Vec3(50));
}

TEST(Notification, RunsSubscribersInOrderAndToleratesChangesDuringAFire) {
    Notification n;
    n.fire();   // nobody listening: nothing happens
    std::vector<int> calls;
    // Captured by reference, because the first subscriber is registered before this id is known
    // and reads it only when fired.
    Notification::Id second = 0;
    n.subscribe([&] {
        calls.push_back(1);
        n.unsubscribe(second);   // unsubscribed during the pass: not called afterwards
    });
    second = n.subscribe([&] { calls.push_back(2); });
    n.subscribe([&] {
        calls.push_back(3);
        n.subscribe([&] { calls.push_back(4); });   // joins from the next fire on
    });
    n.fire();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    calls.clear();
    n.fire();
    // The third subscriber adds another listener on this fire too, but only the one from the first
    // fire runs, so 4 appears once.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}

}   // namespace
}   // namespace road
