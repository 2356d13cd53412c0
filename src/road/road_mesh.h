// src/road/road_mesh.h - the drawn surface of a road: a ribbon of the road's width along its centre
// line, with a low kerb on each side so the edges read from the camera.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "road/path.h"
#include "road/spline_point.h"

namespace road {

// Triangles with one normal, uv and colour per vertex. The renderer draws it from both sides.
struct RoadMesh {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<platform::Color> colors;
    std::vector<std::uint32_t> triangles;   // three vertex indices each

    friend bool operator==(const RoadMesh&, const RoadMesh&) = default;
};

struct RoadMeshStyle {
    float kerbHeight = 0.15f;   // above the road surface
    float kerbWidth = 0.35f;   // outside the road's width: the runner's edges stay at width / 2
    float stripeLength = 2.0f;   // kerb colours alternate along the road every this many units
    platform::Color surface{0.80f, 0.80f, 0.82f, 1};
    platform::Color kerbLight{0.96f, 0.96f, 0.96f, 1};
    platform::Color kerbDark{0.86f, 0.22f, 0.20f, 1};
};

// The mesh along `centreLine` (in order, at least two points; fewer give an empty mesh). The
// surface spans `width` across each point's local right; u runs 0..1 from the left edge to the
// right one and v is the distance along the road divided by `width`, so a texture tiles square.
// Pass densely sampled points (the even sampler's) so a curve looks round.
RoadMesh buildRoadMesh(const std::vector<SplinePoint>& centreLine, float width, const RoadMeshStyle& style = {});

// The surface a stored road draws: the mesh along the path's even samples `spacing` apart. The
// game builds it at load and the authoring tool's preview draws the same one. Empty for a path
// without a segment.
RoadMesh drawnSurface(const Path& path, float width, float spacing);

}   // namespace road
