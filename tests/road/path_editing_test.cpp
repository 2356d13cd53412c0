// tests/road/path_editing_test.cpp - the editing operations: resulting lists and notifications.
#include <gtest/gtest.h>

#include <functional>

#include "road/path.h"
#include "road_test_support.h"

namespace road {
namespace {

using testing::near;
using testing::pathOf;

// The three-point road that MovePoint and MoveCurveController cases start from.
Path threePoints() {
    // Two controllers belong to each segment, so three points need four. Around the middle point
    // (0, 0, 10) the arriving arm is 4 long, from (0, 0, 6), and the leaving arm is 3 long, to (0,
    // 0, 13). Because the arms differ, a mirror that matches the size and one that keeps it give
    // different results.
    return pathOf({Vec3(0), Vec3(0, 0, 10), Vec3(10, 0, 12)},
                  {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(5, 0, 12)});
}

// One row of the table: a way to build the path, one edit, and the whole state expected
// afterwards. A list that the edit should leave alone is still written out, so an unwanted change
// to it fails the row.
struct EditCase {
    const char* name;
    // A builder rather than a finished path, so that any notifications fired while building happen
    // before the row starts counting.
    std::function<Path()> start;
    std::function<void(Path&)> edit;
    VecList ends, controllers, vectors;
    // Counts what the edit alone fires. A refused edit expects 0.
    int notifications;
    // Rows that leave this out expect the zero vector, which stands for no heading recorded.
    Vec3 preVertical{0};
};

TEST(PathEditing, WorkedExamples) {
    const Vec3 z10(0, 0, 10);
    // The rounded corner pulls the last point back by 2 to (0, 0, 8), curves to (2, 0, 10) and
    // runs the remaining 8 straight to (10, 0, 10), firing once for each step. With a length of
    // 2.05 only 0.05 would remain, which is below the 0.12 minimum, so it stops after two. A
    // vertical request keeps 0.9 of its length and adds 0.05 along the recorded heading: 5 up
    // gives (0, 4.5, 10.05), and 2 down from there gives (0, 2.7, 10.1).
    const EditCase cases[] = {
        {"first segment by direction ignores extension and spread",
         [] { return Path(Vec3(0)); },
         [](Path& p) { p.AddSegmentTowards(Vec3(0, 0, 1), 10, 2, 0.5f); },
         {Vec3(0), z10},
         {Vec3(0, 0, 5), Vec3(0, 0, 5)},
         {z10},
         1},
        {"bend by direction through the extension point (0, 0, 12)",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 11), Vec3(5, 0, 12)},
         {z10, Vec3(10, 0, 0)},
         1},
        {"first segment by position",
         [] { return Path(Vec3(0)); },
         [](Path& p) { p.AddSegmentAt(Vec3(10, 0, 0), 0.5f); },
         {Vec3(0), Vec3(10, 0, 0)},
         {Vec3(0, 0, 0.01f), Vec3(5, 0, 0.005f)},
         {},
         1},
        {"a curve spread of 2 puts the second controller beyond the first",
         [] { return Path(Vec3(0)); },
         [](Path& p) { p.AddSegmentAt(Vec3(10, 0, 0), 2); },
         {Vec3(0), Vec3(10, 0, 0)},
         {Vec3(0, 0, 0.01f), Vec3(-10, 0, 0.02f)},
         {},
         1},
        {"by position mirrors the arriving arm",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentAt(Vec3(10, 0, 20), 0.5f); },
         {Vec3(0), z10, Vec3(10, 0, 20)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 15), Vec3(5, 0, 17.5f)},
         {z10},
         1},
        {"rounded corner",
         testing::straightRoad,
         [](Path& p) { p.AppendSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f); },
         {Vec3(0), Vec3(0, 0, 8), Vec3(2, 0, 10), Vec3(10, 0, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 9), Vec3(1, 0, 10), Vec3(2, 0, 10), Vec3(2, 0, 10)},
         {z10, Vec3(10, 0, 0), Vec3(8, 0, 0)},
         3},
        {"extension 0.1 still rounds the corner",
         testing::straightRoad,
         [](Path& p) { p.AppendSegmentTowards(Vec3(1, 0, 0), 10, 0.1f, 0.5f); },
         {Vec3(0), Vec3(0, 0, 9.9f), Vec3(0.1f, 0, 10), Vec3(10, 0, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 9.95f), Vec3(0.05f, 0, 10), Vec3(0.1f, 0, 10), Vec3(0.1f, 0, 10)},
         {z10, Vec3(10, 0, 0), Vec3(9.9f, 0, 0)},
         3},
        {"extension below 0.1 adds one segment from the corner",
         testing::straightRoad,
         [](Path& p) { p.AppendSegmentTowards(Vec3(1, 0, 0), 10, 0.0999f, 0.5f); },
         {Vec3(0), z10, Vec3(10, 0, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), z10, Vec3(5, 0, 10)},
         {z10, Vec3(10, 0, 0), Vec3(10, 0, 0)},
         1},
        {"an append whose remainder is too short ends at the corner segment",
         testing::straightRoad,
         [](Path& p) { p.AppendSegmentTowards(Vec3(1, 0, 0), 2.05f, 2, 0.5f); },
         {Vec3(0), Vec3(0, 0, 8), Vec3(2, 0, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 9), Vec3(1, 0, 10)},
         {z10, Vec3(2.05f, 0, 0)},
         2},
        {"first segment by append is straight",
         [] { return Path(Vec3(0)); },
         [](Path& p) { p.AppendSegmentTowards(Vec3(0, 0, 2), 5, 2, 0.5f); },
         {Vec3(0), z10},
         {Vec3(0, 0, 5), Vec3(0, 0, 5)},
         {z10},
         1},
        {"vertical request leans toward the last heading",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentTowards(Vec3(0, 1, 0), 5, 0, 0.5f); },
         {Vec3(0), z10, Vec3(0, 4.5f, 10.05f)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), z10, Vec3(0, 2.25f, 10.025f)},
         {z10, Vec3(0, 5, 0)},
         1,
         Vec3(0, 0, 1)},
        {"a second vertical request keeps the older heading",
         [] {
             // The first vertical request belongs to the setup, so the heading (0, 0, 1) is
             // already recorded when the edit runs. The vector before the second request is itself
             // vertical and cannot supply a new heading.
             Path p = testing::straightRoad();
             p.AddSegmentTowards(Vec3(0, 1, 0), 5, 0, 0.5f);
             return p;
         },
         [](Path& p) { p.AddSegmentTowards(Vec3(0, -1, 0), 2, 0, 0); },
         {Vec3(0), z10, Vec3(0, 4.5f, 10.05f), Vec3(0, 2.7f, 10.1f)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), z10, Vec3(0, 2.25f, 10.025f), Vec3(0, 4.5f, 10.05f), Vec3(0, 2.7f, 10.1f)},
         {z10, Vec3(0, 5, 0), Vec3(0, -2, 0)},
         1,
         Vec3(0, 0, 1)},
        {"refused: a target 0.1 away",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentAt(Vec3(0, 0, 10.1f), 0.5f); },
         {Vec3(0), z10},
         {Vec3(0, 0, 5), Vec3(0, 0, 5)},
         {z10},
         0},
        {"refused: a direction request 0.1 long",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentTowards(Vec3(1, 0, 0), 0.1f, 2, 0.5f); },
         {Vec3(0), z10},
         {Vec3(0, 0, 5), Vec3(0, 0, 5)},
         {z10},
         0},
        {"refused: an append 0.1 long",
         testing::straightRoad,
         [](Path& p) { p.AppendSegmentTowards(Vec3(1, 0, 0), 0.1f, 2, 0.5f); },
         {Vec3(0), z10},
         {Vec3(0, 0, 5), Vec3(0, 0, 5)},
         {z10},
         0},
        {"accepted: exactly 0.12",
         testing::straightRoad,
         [](Path& p) { p.AddSegmentAt(Vec3(0, 0.12f, 10), 0); },
         {Vec3(0), z10, Vec3(0, 0.12f, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(0, 0, 15), Vec3(0, 0.12f, 10)},
         {z10},
         1},
        {"move an inner point with its controllers",
         threePoints,
         [](Path& p) { p.MovePoint(1, Vec3(1, 0, 10), true); },
         {Vec3(0), Vec3(1, 0, 10), Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(1, 0, 6), Vec3(1, 0, 13), Vec3(5, 0, 12)},
         {},
         1},
        {"move the first point with its controller",
         threePoints,
         [](Path& p) { p.MovePoint(0, Vec3(0, 1, 0), true); },
         {Vec3(0, 1, 0), Vec3(0, 0, 10), Vec3(10, 0, 12)},
         {Vec3(0, 1, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(5, 0, 12)},
         {},
         1},
        {"move the last point with its controller",
         threePoints,
         [](Path& p) { p.MovePoint(2, Vec3(10, 0, 14), true); },
         {Vec3(0), Vec3(0, 0, 10), Vec3(10, 0, 14)},
         {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(5, 0, 14)},
         {},
         1},
        {"move only the point",
         threePoints,
         [](Path& p) { p.MovePoint(1, Vec3(1, 0, 10), false); },
         {Vec3(0), Vec3(1, 0, 10), Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(5, 0, 12)},
         {},
         1},
        {"mirror a side B controller, matching its size",
         threePoints,
         [](Path& p) { p.MoveCurveController(2, Vec3(1, 0, 12), true, true); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(-1, 0, 8), Vec3(1, 0, 12), Vec3(5, 0, 12)},
         {},
         1},
        {"mirror a side A controller, keeping the partner's size",
         threePoints,
         [](Path& p) { p.MoveCurveController(1, Vec3(0, 0, 7), true, false); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(0, 0, 7), Vec3(0, 0, 13), Vec3(5, 0, 12)},
         {},
         1},
        {"mirror turns the partner and keeps its arm",
         threePoints,
         [](Path& p) { p.MoveCurveController(2, Vec3(3, 0, 14), true, false); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(-2.4f, 0, 6.8f), Vec3(3, 0, 14), Vec3(5, 0, 12)},
         {},
         1},
        {"controller 0 moves alone",
         threePoints,
         [](Path& p) { p.MoveCurveController(0, Vec3(1, 0, 5), true, true); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(1, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(5, 0, 12)},
         {},
         0},
        {"the last controller moves alone",
         threePoints,
         [](Path& p) { p.MoveCurveController(3, Vec3(6, 0, 12), true, true); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(0, 0, 13), Vec3(6, 0, 12)},
         {},
         0},
        {"without mirror a controller moves alone",
         threePoints,
         [](Path& p) { p.MoveCurveController(2, Vec3(1, 0, 12), false, true); },
         {Vec3(0), z10, Vec3(10, 0, 12)},
         {Vec3(0, 0, 5), Vec3(0, 0, 6), Vec3(1, 0, 12), Vec3(5, 0, 12)},
         {},
         0},
        {"a straight segment records and fires nothing",
         testing::straightRoad,
         [](Path& p) { p.AddStraightSegmentTowards(Vec3(4, 0, 0)); },
         {Vec3(0), z10, Vec3(4, 0, 10)},
         {Vec3(0, 0, 5), Vec3(0, 0, 5), Vec3(2, 0, 10), Vec3(2, 0, 10)},
         {z10},
         0},
    };
    // In the mirror rows the partner goes to the opposite side of the point. Controller 2 at (3,
    // 0, 14) has the arm (3, 0, 4), of length 5; the partner keeps its own length 4, so it lands
    // at (0, 0, 10) - 4 * (0.6, 0, 0.8) = (-2.4, 0, 6.8). Moving a controller fires only when a
    // partner moves with it.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the counter: building the straight road fires a notification of its
        // own, which would be added to the edit's.
        Path p = c.start();
        // The notification is shared by all paths. The counter unsubscribes at the end of each
        // pass, so rows do not count one another's updates.
        testing::UpdateCounter updates;
        c.edit(p);
        // The list comparison checks the sizes first, then each vector within a tolerance that
        // grows with the expected vector's largest component. Decimal values such as 9.95 need
        // that slack.
        EXPECT_TRUE(near(c.ends, p.SegmentEnds()));
        EXPECT_TRUE(near(c.controllers, p.CurveControllers()));
        EXPECT_TRUE(near(c.vectors, p.SegmentVectors()));
        EXPECT_EQ(updates.count, c.notifications);
        EXPECT_TRUE(near(c.preVertical, p.RecordedPreVerticalDir()));
    }
}

// Pins what a listener can read from the path in the middle of an append, which the bare count of
// three in the table does not show.
TEST(PathEditing, AppendNotifiesTheMovedPointBeforeTheCornerExists) {
    Path p = testing::straightRoad();
    std::vector<int> pointsSeen;
    // The callback holds references to two locals while the notification outlives this test, so it
    // has to be unsubscribed before they go out of scope.
    auto id = Path::OnUpdated.subscribe([&] { pointsSeen.push_back(p.NumberOfPoints()); });
    p.AppendSegmentTowards(Vec3(1, 0, 0), 10, 2, 0.5f);
    Path::OnUpdated.unsubscribe(id);
    // The first call comes after the last point is pulled back, with still 2 points. The other two
    // both see 4, so the corner and the remainder are in the list before either of them is
    // announced.
    EXPECT_EQ(pointsSeen, (std::vector<int>{2, 4, 4}));
}

// A vertical request takes its heading from an earlier segment vector. Here there is none, so the
// lookup throws, after the request's own vector has already been stored.
TEST(PathEditing, VerticalRequestWithoutHistoryRaisesAndKeepsItsEntry) {
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "add");
        Path p(Vec3(0));
        // A segment added by position records no vector, so the path has a segment but no history
        // of directions.
        p.AddSegmentAt(Vec3(0, 0, 10), 0.5f);
        testing::UpdateCounter updates;
        if (append)
            EXPECT_THROW(p.AppendSegmentTowards(Vec3(0, 1, 0), 5, 0, 0.5f), std::out_of_range);
        else
            EXPECT_THROW(p.AddSegmentTowards(Vec3(0, 1, 0), 5, 0, 0.5f), std::out_of_range);
        // The stored entry is the full request, 5 * (0, 1, 0), and it is not taken back when the
        // call throws. A caller that catches the exception holds one vector more than before.
        EXPECT_EQ(p.SegmentVectors(), VecList{Vec3(0, 5, 0)});
        // The points and controllers keep their earlier counts, since the throw comes before any
        // geometry is added.
        EXPECT_EQ(p.NumberOfSegs(), 1);
        EXPECT_EQ(p.NumberOfCrvCtrlrs(), 2);
        EXPECT_EQ(updates.count, 0);
    }
}

TEST(PathEditing, OutOfRangeIndexChangesNothing) {
    Path p = threePoints();
    testing::UpdateCounter updates;
    // Valid points are 0 to 2 and valid controllers 0 to 3, so 3 and 4 are the first indices past
    // the end. Negative ones are refused as well.
    EXPECT_THROW(p.MovePoint(3, Vec3(1), true), std::out_of_range);
    EXPECT_THROW(p.MovePoint(-1, Vec3(1), true), std::out_of_range);
    EXPECT_THROW(p.MoveCurveController(4, Vec3(1), true, true), std::out_of_range);
    EXPECT_THROW(p.MoveCurveController(-1, Vec3(1), true, true), std::out_of_range);
    EXPECT_EQ(updates.count, 0);
    // Compared exactly with a freshly built path, so even a partial move made before the throw
    // would show.
    EXPECT_EQ(p.SegmentEnds(), threePoints().SegmentEnds());
    EXPECT_EQ(p.CurveControllers(), threePoints().CurveControllers());
}

}   // namespace
}   // namespace road
