// tests/meter/road_surface_test.cpp - a meter road loaded from a scene draws the surface built from
// its stored path; a scene that still stores a surface gets one clear error.
#include <gtest/gtest.h>

#include "platform/render/components.h"
#include "platform/scene/scene_file.h"
#include "road/mesh_data_holder.h"
#include "road/stored_road.h"
#include "support/test_world.h"

using namespace platform;

namespace {

Json roadScene(float meshSpacing) {
    road::StoredRoad stored;
    stored.path.AddSegmentTowards(road::Vec3(0, 0, 1), 20, 0, 0);
    stored.path.AddSegmentTowards(road::Vec3(0.5f, 0, 0.866f), 20, 8, 0.6f);
    float length = 0;
    stored.splinePoints = stored.path.PathToVertexSplineOpti(1, 0.1f, length, 4);
    stored.width = 6;
    stored.meshSpacing = meshSpacing;
    Json fields = Json::object();
    road::writeStoredRoad(fields, stored);
    return Json{{"objects",
                 {{{"id", "road"},
                   {"name", "Road"},
                   {"components",
                    {{{"type", "MeshRenderer"}, {"fields", {{"materials", {"road"}}}}},
                     {{"type", "MeshDataHolder"}, {"fields", fields}}}}}}}};
}

TEST(RoadSurface, IsBuiltFromTheStoredPathWhenTheRoadLoads) {
    for (float spacing : {1.0f, 0.5f}) {
        SCOPED_TRACE(spacing);
        TestWorld w;
        SceneLoadResult loaded = loadSceneJson(w.world, roadScene(spacing), "road.json");
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        auto* holder = loaded.roots.at(0)->getComponent<road::MeshDataHolder>();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->meshSpacing, spacing);
        EXPECT_EQ(holder->mesh, road::drawnSurface(holder->path, 6, spacing));
        EXPECT_GT(holder->mesh.vertices.size(), 40 / spacing) << "a row at least every sample";
        EXPECT_NE(loaded.roots[0]->getComponent<render::MeshRenderer>()->meshId(), 0u);
    }
}

TEST(RoadSurface, AStoredSurfaceIsAClearError) {
    TestWorld w;
    Json scene = roadScene(1);
    scene["objects"][0]["components"][1]["fields"]["mesh"] = {{"vertices", Json::array()}};
    SceneLoadResult loaded = loadSceneJson(w.world, scene, "level02.json");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error.find("level02.json"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find("mesh: a stored road surface"), std::string::npos) << loaded.error;
    EXPECT_TRUE(loaded.roots.empty());
}

}   // namespace
