// src/platform/render/mesh.h - mesh data on the CPU side, the built-in shapes, and the library that
// gives every mesh a handle the frame description can carry.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/result.h"

namespace platform::render {

// Handles of meshes and textures; 0 is none.
using MeshId = std::uint32_t;
using TextureId = std::uint32_t;

// Triangles with per-vertex attributes. `uvs` and `colors` may be empty; otherwise they have one
// entry per position, as `normals` must.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
    // Where each sub-mesh starts in `indices`; empty is one sub-mesh of everything. A renderer's
    // material i colours sub-mesh i.
    std::vector<std::uint32_t> submeshStarts;
    // Closed shapes are drawn front faces only; open surfaces such as a ground strip are seen from both sides.
    bool closed = false;

    int submeshCount() const { return submeshStarts.empty() ? 1 : static_cast<int>(submeshStarts.size()); }
    // First index and index count of sub-mesh `i` (clamped into range).
    std::pair<std::uint32_t, std::uint32_t> submeshRange(int i) const;
};

// Empty when the data is usable; otherwise what is wrong with it, for the error line.
std::string validateMesh(const MeshData& mesh);
// A mesh file: {"closed": true, "submeshes": [[part, ...], ...]}, each part a cylinder
// {"shape": "cylinder", "radius", "topRadius", "from", "to", "segments", "bottomCap", "topCap"}.
Result<MeshData> loadMeshFile(const std::filesystem::path& file);
// Normals facing away from each triangle, for data that has none (flat where vertices are not shared).
void computeNormals(MeshData& mesh);

enum class BuiltinMesh : std::uint8_t { Box, Plane, Sphere, Capsule, Cylinder, Quad, Gem, Count };

// Unit shapes centred at the origin: box -0.5..0.5; plane 1 x 1 in x-z facing +y; sphere of radius
// 0.5; capsule and cylinder of radius 0.5 and height 1 along y (the capsule's caps included);
// quad 1 x 1 in x-y facing -z (toward a camera looking along +z); gem: an eight-sided cut stone 1
// across and 1 high, centred (sparkles, pine crowns, gems).
MeshData makeBuiltinMesh(BuiltinMesh kind);
// The same shape with fewer faces, for things a few pixels tall: detail 0 is the full shape, each
// level up is coarser (the sphere and the cylinder; other shapes are already as plain as they get).
inline constexpr int kMeshDetailLevels = 3;
MeshData makeBuiltinMesh(BuiltinMesh kind, int detail);
// "box", "plane", "sphere", "capsule", "cylinder", "quad", "gem"; Count when unknown.
BuiltinMesh builtinMeshNamed(std::string_view name);

// Every mesh a frame can name. Built-in shapes have fixed ids (their enum value + 1); meshes given as
// data get fresh ids that are never reused, so a renderer that cached an id can tell it is gone.
class MeshLibrary {
public:
    static MeshId builtin(BuiltinMesh kind) { return static_cast<MeshId>(kind) + 1; }
    static MeshId add(std::shared_ptr<const MeshData> mesh);
    static void release(MeshId id);   // built-in ids are never released
    static const MeshData* find(MeshId id);   // nullptr once released or never added
    // A built-in shape by its name, else the mesh of assets/meshes/<name>.json, read once; 0 (with
    // one error line naming the file and the place) when there is no such mesh or it is bad.
    static MeshId named(std::string_view name);
    // Bumped whenever a data mesh is added or released: a renderer checks its cache when it changes.
    static std::uint64_t version();
};

}   // namespace platform::render
