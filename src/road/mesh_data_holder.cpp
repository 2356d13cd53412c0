// src/road/mesh_data_holder.cpp
#include "road/mesh_data_holder.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/render/components.h"
#include "platform/scene/registry.h"
#include "road/stored_road.h"

namespace road {

// Reads a road's stored fields, samples its path and hands the resulting surface to the
// MeshRenderer on the same object. Loading fills the path, width and spacing; awake() builds from
// them, so they must be set before it runs. sceneProblem() estimates the sampling cost without
// building anything. UpdateSplinePoints() refreshes the sampled points on its own and leaves the
// drawn mesh alone.
void MeshDataHolder::awake() {
    auto* renderer = object().getComponent<platform::render::MeshRenderer>();
    if (!renderer) return;
    try {
        mesh = drawnSurface(path, meshWidth, meshSpacing);
    } catch (const SamplingLimit& e) {
        const std::string what =
            std::string("field '") + stored::kMeshSpacing + "': the road cannot be drawn: " + e.what();
        // While a scene is being created the failure leaves as an exception; at other times it is
        // logged and the road stays without a surface.
        if (platform::World::creatingScene()) throw platform::SceneCreationError(what, this, "awake");
        platform::log::error("road '" + object().world().pathOf(object()) + "': " + what + "; it is not drawn");
        return;
    }
    // An empty surface leaves the renderer's mesh as it was.
    if (mesh.vertices.empty()) return;
    // The vectors are copied, so the holder's own mesh stays filled after the renderer takes its
    // data.
    auto data = std::make_shared<platform::render::MeshData>();
    data->positions = mesh.vertices;
    data->normals = mesh.normals;
    data->uvs = mesh.uvs;
    data->colors = mesh.colors;
    data->indices = mesh.triangles;
    data->closed = false;   // seen from both sides
    renderer->setMesh(std::move(data));
}

std::string MeshDataHolder::sceneProblem() const {
    if (!object().getComponent<platform::render::MeshRenderer>() || path.NumberOfSegs() == 0) return "";
    const double steps = samplingSteps(path, meshSpacing);
    // An estimate exactly at the limit still passes.
    if (steps <= kMaxSamplingSteps) return "";
    char line[256];
    std::snprintf(line, sizeof line,
                  "field '%s': drawing the road at a spacing of %g takes about %.3g sampling steps, more than the "
                  "limit of %.3g; use a larger spacing or shorter curves",
                  stored::kMeshSpacing, double(meshSpacing), steps, kMaxSamplingSteps);
    return line;
}

void MeshDataHolder::UpdateSplinePoints(float spacing, float minDeltaAngle, int precision) {
    float meshLength = 0;
    splinePoints = path.PathToVertexSplineOpti(spacing, minDeltaAngle, meshLength, precision);
}

void MeshDataHolder::loadStoredFields(platform::FieldLoader& loader) {
    for (const char* name : {stored::kPath, stored::kSplinePoints, stored::kWidth, stored::kMeshSpacing})
        loader.seen.push_back(name);
    const platform::Json& fields = loader.fields;
    if (fields.contains(stored::kRetiredMesh))
        throw platform::SceneError(std::string(stored::kRetiredMesh) +
                                   ": a stored road surface; the game builds it from the path now, and "
                                   "`roadtool build` (scripts/format-levels) removes it");
    // Every field may be left out (a road not built yet); what is there must be sound.
    auto check = [](auto result) {
        // A bad field stops the load here, with the fields read before it already assigned.
        if (!result) throw platform::SceneError(result.error());
        return std::move(result.value());
    };
    if (auto it = fields.find(stored::kPath); it != fields.end()) path = check(pathFromJson(*it));
    // Null counts as absent here, whereas a null path goes to pathFromJson.
    if (auto it = fields.find(stored::kSplinePoints); it != fields.end() && !it->is_null())
        splinePoints = check(splinePointsFromJson(*it));
    if (auto it = fields.find(stored::kWidth); it != fields.end()) {
        if (!it->is_number())
            throw platform::SceneError(std::string(stored::kWidth) + ": expected a number, found " + it->dump());
        meshWidth = it->get<float>();
    }
    if (auto it = fields.find(stored::kMeshSpacing); it != fields.end()) meshSpacing = check(meshSpacingFromJson(*it));
}

}   // namespace road
