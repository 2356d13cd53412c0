// tests/road/stored_road_test.cpp - the stored road's JSON form: exact round trips and clear faults.
#include <gtest/gtest.h>

#include "road/stored_road.h"
#include "road_test_support.h"

namespace road {
namespace {

// Writes a sampled road into a JSON object and reads it back, then damages that object in one
// place at a time to see what the reader reports. sampleRoad supplies the valid road: three
// segments, the last one vertical, with samples taken once the path is finished. roundTrip runs
// the write and read for whichever JSON type it is given, and the fault cases start from the same
// written form.
StoredRoad sampleRoad() {
    StoredRoad road;
    road.path = testing::bendRoad();
    road.path.AddSegmentTowards(Vec3(0, 1, 0), 5, 0, 0.5f);   // records a pre-vertical direction
    float length = 0;
    road.splinePoints = road.path.PathToVertexSplineOpti(1, 1, length, 4);
    road.width = 6.5f;
    road.meshSpacing = 0.5f;
    return road;
}

template <class J> void roundTrip() {
    StoredRoad road = sampleRoad();
    J fields = J::object();
    // The road is written into an object that may hold other fields, and this one has to survive.
    fields["other"] = 42;
    fields[stored::kRetiredMesh] = J::object();   // an older file's stored surface goes
    writeStoredRoad(fields, road);
    EXPECT_FALSE(fields.contains(stored::kRetiredMesh));
    // Through text, as a scene file carries it.
    auto back = readStoredRoad(J::parse(fields.dump()));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->path.SegmentEnds(), road.path.SegmentEnds());
    EXPECT_EQ(back->path.CurveControllers(), road.path.CurveControllers());
    EXPECT_EQ(back->path.SegmentVectors(), road.path.SegmentVectors());
    EXPECT_EQ(back->path.RecordedPreVerticalDir(), road.path.RecordedPreVerticalDir());
    EXPECT_EQ(back->splinePoints, road.splinePoints);   // bit for bit: the shortest exact form
    EXPECT_EQ(back->width, 6.5f);
    // 0.5 differs from the 1.0 used for a missing spacing, so this shows the value was really
    // read.
    EXPECT_EQ(back->meshSpacing, 0.5f);
    EXPECT_EQ(fields["other"], 42);
}

TEST(StoredRoad, RoundTripsExactly) {
    roundTrip<nlohmann::json>();
    // This type keeps fields in insertion order instead of sorting them; reading must not depend
    // on either.
    roundTrip<nlohmann::ordered_json>();
}

TEST(StoredRoad, NumbersAreWrittenInTheirShortestExactForm) {
    // As a double, 0.1f is about 0.10000000149, so the values have to be shortened as floats to
    // give 0.1.
    nlohmann::json v = vecToJson(Vec3(0.1f, 0.014985f, -3));
    EXPECT_EQ(v.dump(), "[0.1,0.014985,-3.0]");
}

TEST(StoredRoad, SplinePointsAndMeshSpacingMayBeMissing) {
    nlohmann::json fields = nlohmann::json::object();
    StoredRoad road = sampleRoad();
    writeStoredRoad(fields, road);
    fields.erase(stored::kSplinePoints);
    fields.erase(stored::kMeshSpacing);
    auto back = readStoredRoad(fields);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(back->splinePoints.empty());
    EXPECT_EQ(back->meshSpacing, 1.0f);
}

TEST(StoredRoad, FaultsNameTheirPlace) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
        const char* error;
    };
    // Four points need 2 * (4 - 1) = 6 controllers, so erasing one leaves 5. 1e300 fits a double
    // but exceeds float's largest value, about 3.4e38.
    const Case cases[] = {
        {"no path", [](nlohmann::json& f) { f.erase("path"); }, "missing \"path\""},
        {"a short vector",
         [](nlohmann::json& f) {
             f["path"]["segmentEnds"][1] = {1, 2};
         },
         "path.segmentEnds[1]: expected [x, y, z]"},
        {"a text for a number", [](nlohmann::json& f) { f["splinePoints"][2]["rotation"][3] = "one"; },
         "splinePoints[2].rotation[3]: expected a number"},
        {"a number beyond float", [](nlohmann::json& f) { f["width"] = 1e300; }, "width: 1e+300 is not a finite"},
        {"controllers that do not fit the points", [](nlohmann::json& f) { f["path"]["curveControllers"].erase(0); },
         "path.curveControllers: 4 points need 6 curve controllers, found 5"},
        {"no point at all",
         [](nlohmann::json& f) {
             // Both lists are emptied, so that leftover controllers cannot be the fault reported.
             f["path"]["segmentEnds"] = nlohmann::json::array();
             f["path"]["curveControllers"] = nlohmann::json::array();
         },
         "path.segmentEnds: the path has no point"},
        {"no mesh spacing", [](nlohmann::json& f) { f["meshSpacing"] = 0; }, "meshSpacing: 0 must be at least 0.01"},
        {"a text for the mesh spacing", [](nlohmann::json& f) { f["meshSpacing"] = "fine"; },
         "meshSpacing: expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps one damage from hiding the next.
        nlohmann::json fields = nlohmann::json::object();
        writeStoredRoad(fields, sampleRoad());
        c.damage(fields);
        auto back = readStoredRoad(fields);
        ASSERT_FALSE(back.ok());
        EXPECT_NE(back.error().find(c.error), std::string::npos) << back.error();
    }
}

}   // namespace
}   // namespace road
