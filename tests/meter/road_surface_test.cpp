// tests/meter/road_surface_test.cpp - a meter road loaded from a scene draws the surface built from
// its stored path; a scene that still stores a surface gets one clear error.
#include <gtest/gtest.h>

#include "platform/core/trace.h"
#include "platform/render/components.h"
#include "platform/scene/scene_file.h"
#include "road/mesh_data_holder.h"
#include "road/stored_road.h"
#include "support/test_world.h"

using namespace platform;

namespace {

// A road is written as scene JSON, loaded, and compared with the surface its path should give. The
// same scene is then spoiled in two ways, by a stored mesh and by a curve far too large, and the
// loader must refuse it with a message and leave no objects behind. A road assembled in code has
// no load result to carry an error, so its message is caught through the trace sink.
Json roadScene(float meshSpacing, float secondCurve = 8) {
    road::StoredRoad stored;
    stored.path.AddSegmentTowards(road::Vec3(0, 0, 1), 20, 0, 0);
    // The heading (0.5, 0, 0.866) is a unit vector 30 degrees to the right of forward.
    stored.path.AddSegmentTowards(road::Vec3(0.5f, 0, 0.866f), 20, secondCurve, 0.6f);
    float length = 0;
    // Sample points are stored for ordinary curves such as 8; the huge curve of the refusal test
    // skips the sampling here.
    if (secondCurve < 100) stored.splinePoints = stored.path.PathToVertexSplineOpti(1, 0.1f, length, 4);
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
        // The expected surface is computed from the loaded path itself with the stored width of 6,
        // so path, width and spacing must all have come through the load.
        EXPECT_EQ(holder->mesh, road::drawnSurface(holder->path, 6, spacing));
        // The two segments of 20 make 40 units, so a spacing of 0.5 needs more than 80 vertices.
        EXPECT_GT(holder->mesh.vertices.size(), 40 / spacing) << "a row at least every sample";
        EXPECT_NE(loaded.roots[0]->getComponent<render::MeshRenderer>()->meshId(), 0u);
    }
}

TEST(RoadSurface, AStoredSurfaceIsAClearError) {
    TestWorld w;
    Json scene = roadScene(1);
    // Index 1 is the MeshDataHolder because roadScene lists the renderer first; the order there
    // must match. The vertex list is empty, so the mere presence of the field is refused.
    scene["objects"][0]["components"][1]["fields"]["mesh"] = {{"vertices", Json::array()}};
    SceneLoadResult loaded = loadSceneJson(w.world, scene, "level02.json");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error.find("level02.json"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find("mesh: a stored road surface"), std::string::npos) << loaded.error;
    EXPECT_TRUE(loaded.roots.empty());
}

// A road the sampling bound refuses to draw (a curve reaching far out) is one error when the file
// is checked or loaded; one given it in code is left undrawn with one error line, not an exception
// out of its awake.
TEST(RoadSurface, ARoadTooLongToDrawIsRefused) {
    Json scene = roadScene(1, 123456789);
    const std::string checked = checkSceneJson(scene, "level02.json");
    EXPECT_NE(checked.find("level02.json: object 'Road', component 'MeshDataHolder', field 'meshSpacing': drawing "
                           "the road at a spacing of 1 takes about"),
              std::string::npos)
        << checked;
    TestWorld w;
    SceneLoadResult loaded = loadSceneJson(w.world, scene, "level02.json");
    // Checking and loading must give the same text.
    EXPECT_EQ(loaded.error, checked);
    EXPECT_TRUE(w.world.roots().empty());

    std::vector<std::string> lines;
    trace::setSink([&](std::string_view, nlohmann::json details) { lines.push_back(details.dump()); });
    // The object stays unconstructed while its path and spacing are set; finishConstruction then
    // makes the holder attempt its surface.
    SceneObject& o = w.world.createUnconstructed("Road", nullptr);
    w.world.addComponent<render::MeshRenderer>(o);
    auto& holder = w.world.addComponent<road::MeshDataHolder>(o);
    holder.path = road::Path(Vec3(0));
    holder.path.AddStraightSegmentTowards(Vec3(0, 0, 100));
    // 100 units at this spacing would take about a thousand million samples.
    holder.meshSpacing = 1e-7f;
    w.world.finishConstruction(o);
    // The sink holds a reference to the local list, so it is removed before an ASSERT can leave
    // the test.
    trace::setSink({});
    EXPECT_TRUE(holder.mesh.vertices.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("road 'Road': field 'meshSpacing': the road cannot be drawn"), std::string::npos)
        << lines[0];
}

}   // namespace
