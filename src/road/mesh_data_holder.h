// src/road/mesh_data_holder.h - the road's one behaviour: holds the stored road (its path, the
// sampled spline points the runner walks and its width) in the scene, and draws its surface.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/fields.h"
#include "road/path.h"
#include "road/road_mesh.h"
#include "road/spline_point.h"

namespace road {

class MeshDataHolder : public platform::Behaviour {
public:
    Path path{Vec3(0)};   // the centre line; the authoring tool edits it
    std::vector<SplinePoint> splinePoints;   // the sampled road, start to end; empty until sampled
    float meshWidth = 0;   // the road's full width in world units
    float meshSpacing = 1;   // the drawn surface follows the path's even samples this far apart
    RoadMesh mesh;   // the drawn surface, built from the path when the road wakes

    // The stored fields are the authoring tool's layout (road/stored_road.h). A scene loader reads
    // them with that layout's own functions, so a malformed road fails with the place of the fault.
    template <class V> void fields(V& v) {
        if constexpr (std::is_same_v<V, platform::FieldLoader>) {
            loadStoredFields(v);
        } else {
            v("path", path);
            v("splinePoints", splinePoints);
            v("width", meshWidth);
            v("meshSpacing", meshSpacing);
        }
    }

    // Builds the surface from the path and hands it to the MeshRenderer on the same object, if
    // there is one (a road without a renderer, as in the movement tests, builds nothing).
    void awake() override;
    // A road that would be drawn (it has a renderer) at a spacing its sampling refuses.
    std::string sceneProblem() const;

    const std::vector<SplinePoint>& SplinePoints() const { return splinePoints; }
    float MeshWidth() const { return meshWidth; }
    Path& GetPath() { return path; }
    // Replaces splinePoints with the turn-keeping sampling of the path; the length is dropped.
    void UpdateSplinePoints(float spacing, float minDeltaAngle, int precision);

private:
    void loadStoredFields(platform::FieldLoader& loader);
};

}   // namespace road
