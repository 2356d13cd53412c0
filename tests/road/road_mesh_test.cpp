// tests/road/road_mesh_test.cpp - the road's drawn surface and kerbs.
#include <gtest/gtest.h>

#include "road/road_mesh.h"
#include "road_test_support.h"

namespace road {
namespace {

TEST(RoadMesh, SurfaceSpansTheWidthAndUvsFollowTheLength) {
    // A bend wider than the road: a tighter one folds its inner edge over itself.
    Path p = testing::straightRoad();
    p.AddSegmentTowards(Vec3(1, 0, 1), 20, 8, 0.6f);
    float length = 0;
    std::vector<SplinePoint> line = p.PathToVertexSpline(1, length);
    RoadMesh mesh = buildRoadMesh(line, 6);
    ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
    ASSERT_EQ(mesh.uvs.size(), mesh.vertices.size());
    ASSERT_EQ(mesh.colors.size(), mesh.vertices.size());
    ASSERT_EQ(mesh.triangles.size() % 3, 0u);
    for (std::uint32_t i : mesh.triangles) ASSERT_LT(i, mesh.vertices.size());

    // The surface comes first: a left and a right vertex per centre-line point.
    for (std::size_t k = 0; k < line.size(); ++k) {
        auto sides = SplinePoint::GetSideVerts(line[k], 3);
        EXPECT_EQ(mesh.vertices[2 * k], sides[0]);
        EXPECT_EQ(mesh.vertices[2 * k + 1], sides[1]);
        EXPECT_EQ(mesh.uvs[2 * k].x, 0);
        EXPECT_EQ(mesh.uvs[2 * k + 1].x, 1);
    }
    EXPECT_NEAR(mesh.uvs[2 * (line.size() - 1)].y * 6, length, 1e-3f);

    // Every triangle faces along its vertices' normal, so lighting and culling agree.
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 3) {
        Vec3 a = mesh.vertices[mesh.triangles[t]], b = mesh.vertices[mesh.triangles[t + 1]],
             c = mesh.vertices[mesh.triangles[t + 2]];
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), mesh.normals[mesh.triangles[t]]), 0) << t;
    }
}

TEST(RoadMesh, KerbsRiseOutsideTheWidth) {
    std::vector<SplinePoint> line;
    for (int z = 0; z <= 10; ++z) line.emplace_back(Vec3(0, 0, z), Vec3(0, 0, 1));
    RoadMeshStyle style;
    RoadMesh mesh = buildRoadMesh(line, 4, style);
    float highest = 0, widest = 0;
    for (const Vec3& v : mesh.vertices) {
        highest = std::max(highest, v.y);
        widest = std::max(widest, std::fabs(v.x));
        EXPECT_TRUE(std::fabs(v.x) <= 2 || v.y == style.kerbHeight) << v.x;   // beyond the edge only kerb tops
    }
    EXPECT_FLOAT_EQ(highest, style.kerbHeight);
    EXPECT_FLOAT_EQ(widest, 2 + style.kerbWidth);
    // Over 10 units with stripes of 2 both kerb colours show.
    bool light = false, dark = false;
    for (const platform::Color& c : mesh.colors) light |= c == style.kerbLight, dark |= c == style.kerbDark;
    EXPECT_TRUE(light && dark);
}

TEST(RoadMesh, FewerThanTwoPointsGiveNothing) {
    EXPECT_TRUE(buildRoadMesh({}, 6).vertices.empty());
    EXPECT_TRUE(buildRoadMesh({SplinePoint(Vec3(0), Vec3(0, 0, 1))}, 6).triangles.empty());
    // A stored path with no segment yet draws nothing rather than tripping the sampler.
    EXPECT_TRUE(drawnSurface(Path(Vec3(0)), 6, 1).triangles.empty());
}

}   // namespace
}   // namespace road
