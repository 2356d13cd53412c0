// src/platform/render/mesh.h - mesh data on the CPU side and the built-in shapes, before upload.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform::render {

// Triangles with per-vertex attributes. `uvs` and `colors` may be empty; otherwise they have one
// entry per position, as `normals` must.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
    // Closed shapes are drawn front faces only; open surfaces such as a road are seen from both sides.
    bool closed = false;
};

// Empty when the data is usable; otherwise what is wrong with it, for the error line.
std::string validateMesh(const MeshData& mesh);
// Normals facing away from each triangle, for data that has none (flat where vertices are not shared).
void computeNormals(MeshData& mesh);

enum class BuiltinMesh : std::uint8_t { Box, Plane, Sphere, Capsule, Cylinder, Quad, Count };

// Unit shapes centred at the origin: box -0.5..0.5; plane 1 x 1 in x-z facing +y; sphere of radius
// 0.5; capsule and cylinder of radius 0.5 and height 1 along y (the capsule's caps included);
// quad 1 x 1 in x-y facing -z (toward a camera looking along +z).
MeshData makeBuiltinMesh(BuiltinMesh kind);

}  // namespace platform::render
