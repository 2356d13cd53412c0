// src/platform/render/mesh.cpp - built-in shapes, mesh checks and the mesh library.
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace platform::render {
namespace {

// Makes triangle meshes in code or from JSON files and hands them out by id. Builder collects
// vertices and indices for the built-in shapes and for the parts of a mesh file alike.
// MeshLibrary::named() ties it together: it tries the built-in names, then the names already
// looked up, then loads, validates and adds a file, remembering failures as id 0. The parsing
// helpers report a bad field by throwing BadMesh, which loadMeshFile() turns into a Result. All
// library state sits in one Library object, built on first use.
constexpr float kPi = 3.14159265f;

// Grows one MeshData. The shape methods append to what is there and index from the current vertex
// count, so several shapes can be laid into the same mesh.
struct Builder {
    MeshData m;
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
        return static_cast<std::uint32_t>(m.positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
    // Corners go around the edge; the cut runs from a to c, and both triangles keep the winding of
    // the four corners.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // Records where the next triangles will start, so it has to be called before the sub-mesh's
    // shapes are added.
    void beginSubmesh() { m.submeshStarts.push_back(static_cast<std::uint32_t>(m.indices.size())); }

    // A flat face with outward normal n; corners counter-clockwise seen from outside.
    // The vertices are added one statement at a time: the order a call evaluates its arguments in
    // differs between compilers, and so would the meshes.
    void face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        const std::uint32_t ia = vertex(a, n, {0, 0});
        const std::uint32_t ib = vertex(b, n, {1, 0});
        const std::uint32_t ic = vertex(c, n, {1, 1});
        const std::uint32_t id = vertex(d, n, {0, 1});
        quad(ia, ib, ic, id);
    }
    // Takes the normal from the winding, counter-clockwise seen from outside, and gives the
    // triangle three vertices of its own, so that neighbours do not share normals and the edges
    // stay sharp. A triangle without area gets a zero normal.
    void flatTriangle(Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = normalizedOrZero(glm::cross(b - a, c - a));
        const std::uint32_t ia = vertex(a, n, {0, 0});
        const std::uint32_t ib = vertex(b, n, {1, 0});
        const std::uint32_t ic = vertex(c, n, {0.5f, 1});
        triangle(ia, ib, ic);
    }

    // Side of a cylinder (smooth) between heights y0 and y1, and optionally its caps (flat).
    void cylinder(float radius, float y0, float y1, int segments, bool bottomCap, bool topCap, float topRadius = -1) {
        // A negative top radius means "same as the bottom"; 0 is a real value and makes a cone.
        if (topRadius < 0) topRadius = radius;
        std::uint32_t base = static_cast<std::uint32_t>(m.positions.size());
        // Tilts the side normals by how much the radius shrinks per unit of height. For radius
        // 0.5, top radius 0 and height 1 the slope is 0.5, so the normal points outward and up at
        // 1 : 0.5; a straight cylinder gives 0. The lower bound avoids dividing by a zero height.
        float slope = (radius - topRadius) / std::max(1e-4f, y1 - y0);
        // Runs to `segments` inclusive: the last column repeats the first one's position but with
        // u = 1, so the texture does not run backwards across the closing strip.
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * i / segments;
            Vec3 dir{sinOf(a), 0, cosOf(a)};
            Vec3 n = glm::normalize(Vec3{dir.x, slope, dir.z});
            float u = float(i) / segments;
            vertex(dir * radius + Vec3{0, y0, 0}, n, {u, 0});
            vertex(dir * topRadius + Vec3{0, y1, 0}, n, {u, 1});
        }
        for (int i = 0; i < segments; ++i) {
            // Each column added two vertices, bottom then top, so a and a + 1 are this column and
            // a + 2 and a + 3 the next. With base 0, column 1 gives the quad 2, 4, 5, 3.
            std::uint32_t a = base + 2 * i;
            quad(a, a + 2, a + 3, a + 1);
        }
        // The rim gets new vertices because its normals point straight up or down, unlike those of
        // the side at the same positions.
        auto cap = [&](float y, float r, Vec3 n) {
            std::uint32_t centre = vertex({0, y, 0}, n, {0.5f, 0.5f});
            std::uint32_t first = static_cast<std::uint32_t>(m.positions.size());
            for (int i = 0; i <= segments; ++i) {
                float a = 2 * kPi * i / segments;
                vertex({sinOf(a) * r, y, cosOf(a) * r}, n, {0.5f + 0.5f * sinOf(a), 0.5f + 0.5f * cosOf(a)});
            }
            for (int i = 0; i < segments; ++i) {
                // The rim runs counter-clockwise seen from above, so the bottom cap swaps two
                // corners to face down.
                if (n.y > 0)
                    triangle(centre, first + i, first + i + 1);
                else
                    triangle(centre, first + i + 1, first + i);
            }
        };
        if (bottomCap) cap(y0, radius, -kUp);
        if (topCap) cap(y1, topRadius, kUp);
    }

    // Part of a sphere of `radius` around `centre` between polar angles (0 = top) t0 and t1.
    void sphereBand(Vec3 centre, float radius, float t0, float t1, int segments, int rings) {
        std::uint32_t base = static_cast<std::uint32_t>(m.positions.size());
        for (int r = 0; r <= rings; ++r) {
            float t = t0 + (t1 - t0) * r / rings;
            for (int i = 0; i <= segments; ++i) {
                float a = 2 * kPi * i / segments;
                Vec3 n{sinOf(t) * sinOf(a), cosOf(t), sinOf(t) * cosOf(a)};
                vertex(centre + n * radius, n, {float(i) / segments, 1 - t / kPi});
            }
        }
        const int row = segments + 1;
        for (int r = 0; r < rings; ++r)
            for (int i = 0; i < segments; ++i) {
                // `a` is in the upper row and `b` straight below it. This order makes the quad
                // counter-clockwise seen from outside.
                std::uint32_t a = base + r * row + i, b = a + row;
                quad(a, b, b + 1, a + 1);
            }
    }
};

// A unit cube around the origin. Each side has its own four corners, 24 vertices in all, because a
// corner needs a different normal for each of the three sides that meet there.
MeshData box() {
    Builder b;
    const float h = 0.5f;
    b.face({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, kForward);
    b.face({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, -kForward);
    b.face({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, kRight);
    b.face({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, -kRight);
    b.face({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, kUp);
    b.face({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, -kUp);
    b.m.closed = true;
    // Without std::move this would copy the vectors: the automatic move on return applies to a
    // whole local variable, not to a member of one.
    return std::move(b.m);
}

MeshData plane() {
    Builder b;
    b.face({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, kUp);
    return std::move(b.m);
}

// Faces -z, unlike the plane, which faces up; u grows from +x towards -x.
MeshData quad() {
    Builder b;
    b.face({0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, -kForward);
    return std::move(b.m);
}

// Eight equal slices of four triangles each: one of the flat top, two of the sloping ring below it
// and one running down to the tip. That makes 32 triangles with 96 unshared vertices, so each
// facet has a single normal.
MeshData gem() {
    Builder b;
    const int n = 8;
    const float tableY = 0.5f, girdleY = 0.18f, tipY = -0.5f;
    const float tableR = 0.26f, girdleR = 0.5f;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        Vec3 t0{sinOf(a0) * tableR, tableY, cosOf(a0) * tableR}, t1{sinOf(a1) * tableR, tableY, cosOf(a1) * tableR};
        Vec3 g0{sinOf(a0) * girdleR, girdleY, cosOf(a0) * girdleR},
            g1{sinOf(a1) * girdleR, girdleY, cosOf(a1) * girdleR};
        b.flatTriangle({0, tableY, 0}, t0, t1);
        b.flatTriangle(t0, g0, g1);
        b.flatTriangle(t0, g1, t1);
        b.flatTriangle(g0, {0, tipY, 0}, g1);
    }
    b.m.closed = true;
    return std::move(b.m);
}

struct Library {
    std::unordered_map<MeshId, std::shared_ptr<const MeshData>> meshes;
    std::map<std::string, MeshId, std::less<>> files;   // meshes read from assets/meshes; 0 for a bad file
    // Ids 1 to Count belong to the built-in shapes and 0 means no mesh, so added meshes start just
    // after them. The counter only goes up, so an id is not given to another mesh after its
    // release.
    MeshId next = static_cast<MeshId>(BuiltinMesh::Count) + 1;
    // Goes up with each mesh added or removed, so that a holder of copies can tell when to look
    // again.
    std::uint64_t version = 1;
    // Filled in enum order: find() turns id 1 into element 0.
    std::vector<MeshData> builtins;
    Library() {
        for (int i = 0; i < static_cast<int>(BuiltinMesh::Count); ++i)
            builtins.push_back(makeBuiltinMesh(static_cast<BuiltinMesh>(i)));
    }
};
// Built on the first call, so code that runs during static initialisation elsewhere can already
// use it.
Library& library() {
    static Library lib;
    return lib;
}

// Thrown by the parsing helpers with the path of the bad field, such as submeshes[0][2].radius for
// the third part of the first sub-mesh.
struct BadMesh {
    std::string message;
};

// A missing key gives the default, but a present one has to be valid. Finiteness is tested after
// the conversion to float, the type the mesh is built with.
float meshNumber(const nlohmann::json& part, const char* key, float otherwise, const std::string& where) {
    if (!part.contains(key)) return otherwise;
    const nlohmann::json& v = part[key];
    if (!v.is_number() || !std::isfinite(v.get<float>())) throw BadMesh{where + "." + key + ": expected a number"};
    return v.get<float>();
}

bool meshFlag(const nlohmann::json& part, const char* key, const std::string& where) {
    if (!part.contains(key)) return false;
    if (!part[key].is_boolean()) throw BadMesh{where + "." + key + ": expected true or false"};
    return part[key].get<bool>();
}

// One primitive of a mesh file laid into the builder. Only cylinders (and cones, with a top radius)
// so far: what the game's meshes are made of.
void addPart(Builder& b, const nlohmann::json& part, const std::string& where) {
    if (!part.is_object()) throw BadMesh{where + ": expected an object"};
    // Unknown keys are refused because a misspelt one would otherwise silently leave its default
    // in force.
    for (auto& [key, value] : part.items())
        if (key != "shape" && key != "radius" && key != "topRadius" && key != "from" && key != "to" &&
            key != "segments" && key != "bottomCap" && key != "topCap")
            throw BadMesh{where + "." + key + ": unknown field"};
    if (part.value("shape", "") != "cylinder") throw BadMesh{where + ".shape: expected \"cylinder\""};
    const float radius = meshNumber(part, "radius", 0.5f, where);
    // Defaults to the radius just read, so a part without topRadius is a straight cylinder.
    const float topRadius = meshNumber(part, "topRadius", radius, where);
    const float from = meshNumber(part, "from", -0.5f, where), to = meshNumber(part, "to", 0.5f, where);
    const float segments = meshNumber(part, "segments", 14, where);
    if (radius < 0 || topRadius < 0) throw BadMesh{where + ".radius: expected at least 0"};
    // Equal heights are refused as well.
    if (!(to > from)) throw BadMesh{where + ".to: expected above from"};
    // The count is read as a float so that a fraction can be reported: 12.5 differs from its floor
    // and fails, where a plain integer conversion would turn it into 12.
    if (segments < 3 || segments > 256 || segments != std::floor(segments))
        throw BadMesh{where + ".segments: expected a whole number from 3 to 256"};
    b.cylinder(radius, from, to, static_cast<int>(segments), meshFlag(part, "bottomCap", where),
               meshFlag(part, "topCap", where), topRadius);
}

// {"closed": bool, "submeshes": [[part, ...], ...]}: sub-mesh i takes a renderer's material i.
MeshData parseMeshFile(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("submeshes") || !j["submeshes"].is_array() || j["submeshes"].empty())
        throw BadMesh{"expected {\"submeshes\": [[part, ...], ...]}"};
    for (auto& [key, value] : j.items())
        if (key != "comment" && key != "closed" && key != "submeshes") throw BadMesh{key + ": unknown field"};
    Builder b;
    const nlohmann::json& submeshes = j["submeshes"];
    for (std::size_t i = 0; i < submeshes.size(); ++i) {
        const std::string where = "submeshes[" + std::to_string(i) + "]";
        if (!submeshes[i].is_array() || submeshes[i].empty()) throw BadMesh{where + ": expected a list of parts"};
        // A single sub-mesh leaves the start list empty, which submeshRange() reads as the whole
        // index list.
        if (submeshes.size() > 1) b.beginSubmesh();
        for (std::size_t p = 0; p < submeshes[i].size(); ++p)
            addPart(b, submeshes[i][p], where + "[" + std::to_string(p) + "]");
    }
    b.m.closed = meshFlag(j, "closed", "");
    return std::move(b.m);
}

}   // namespace

// Returns the first index and the index count. With starts {0, 36} and 60 indices, sub-mesh 1 is
// {36, 24}: the last one runs to the end of the list. A number out of range is clamped to the
// nearest sub-mesh, and starts that are out of order or past the end give a count of 0 instead of
// wrapping around.
std::pair<std::uint32_t, std::uint32_t> MeshData::submeshRange(int i) const {
    const auto total = static_cast<std::uint32_t>(indices.size());
    if (submeshStarts.empty()) return {0, total};
    i = std::clamp(i, 0, submeshCount() - 1);
    std::uint32_t first = std::min(submeshStarts[i], total);
    std::uint32_t end = i + 1 < submeshCount() ? std::min(submeshStarts[i + 1], total) : total;
    return {first, end > first ? end - first : 0};
}

// Returns the first problem found, or an empty string for a usable mesh. Normals are required for
// each vertex, while uvs and colours may be left out entirely but not in part. The empty mesh is
// refused first, which also keeps n - 1 in the index message from wrapping.
std::string validateMesh(const MeshData& mesh) {
    const std::size_t n = mesh.positions.size();
    if (n == 0) return "the mesh has no vertices";
    if (mesh.normals.size() != n)
        return "the mesh has " + std::to_string(mesh.normals.size()) + " normals for " + std::to_string(n) +
               " vertices";
    if (!mesh.uvs.empty() && mesh.uvs.size() != n)
        return "the mesh has " + std::to_string(mesh.uvs.size()) + " uvs for " + std::to_string(n) + " vertices";
    if (!mesh.colors.empty() && mesh.colors.size() != n)
        return "the mesh has " + std::to_string(mesh.colors.size()) + " colours for " + std::to_string(n) + " vertices";
    if (mesh.indices.size() % 3 != 0)
        return "the triangle list has " + std::to_string(mesh.indices.size()) + " indices, not a multiple of 3";
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
        if (mesh.indices[i] >= n)
            return "triangle index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) +
                   ", past the last vertex " + std::to_string(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh.positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "vertex " + std::to_string(i) + " is not a finite position";
    }
    // A start equal to the index count is accepted, as is one equal to its predecessor; both
    // describe an empty sub-mesh.
    for (std::size_t i = 0; i < mesh.submeshStarts.size(); ++i)
        if (mesh.submeshStarts[i] > mesh.indices.size() || mesh.submeshStarts[i] % 3 != 0 ||
            (i > 0 && mesh.submeshStarts[i] < mesh.submeshStarts[i - 1]))
            return "sub-mesh " + std::to_string(i) + " starts at index " + std::to_string(mesh.submeshStarts[i]) +
                   ", not at a triangle in order";
    return {};
}

// Replaces the normals with smooth ones: each vertex sums those of the triangles that use it. The
// cross products are not normalised first, so larger triangles weigh more: right triangles with
// legs of 1 and 2 add vectors of length 1 and 4.
void computeNormals(MeshData& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vec3(0));
    // Written as i + 2 < size so that an empty list does not wrap and leftover indices are
    // ignored: with 7 indices, two triangles are read.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= mesh.positions.size() || b >= mesh.positions.size() || c >= mesh.positions.size()) continue;
        Vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        mesh.normals[a] += n;
        mesh.normals[b] += n;
        mesh.normals[c] += n;
    }
    for (Vec3& n : mesh.normals) {
        n = normalizedOrZero(n);
        // Vertices that no triangle uses, or whose triangles cancel out, still get a unit normal.
        if (n == Vec3(0)) n = kUp;
    }
}

MeshData makeBuiltinMesh(BuiltinMesh kind) { return makeBuiltinMesh(kind, 0); }

MeshData makeBuiltinMesh(BuiltinMesh kind, int detail) {
    // Segments around and rings from pole to pole of each detail level.
    static constexpr int kSegments[kMeshDetailLevels] = {14, 8, 5};
    static constexpr int kRings[kMeshDetailLevels] = {9, 5, 3};
    // Out-of-range levels take the nearest one, so detail 5 uses the coarsest. Of the shapes
    // below, the sphere and the cylinder use it.
    detail = std::clamp(detail, 0, kMeshDetailLevels - 1);
    switch (kind) {
        case BuiltinMesh::Box:
            return box();
        case BuiltinMesh::Plane:
            return plane();
        case BuiltinMesh::Quad:
            return quad();
        case BuiltinMesh::Sphere: {
            Builder b;
            b.sphereBand({0, 0, 0}, 0.5f, 0, kPi, kSegments[detail], kRings[detail]);
            b.m.closed = true;
            return std::move(b.m);
        }
        case BuiltinMesh::Capsule: {
            Builder b;
            // Two half spheres and an open cylinder, stacked from y = -0.5 to 0.5. The cylinder
            // needs no caps because the half spheres close its ends.
            b.sphereBand({0, 0.25f, 0}, 0.25f, 0, kPi / 2, 14, 4);
            b.cylinder(0.25f, -0.25f, 0.25f, 14, false, false);
            b.sphereBand({0, -0.25f, 0}, 0.25f, kPi / 2, kPi, 14, 4);
            // Radius 0.5 overall: scale x and z.
            for (Vec3& p : b.m.positions) {
                p.x *= 2;
                p.z *= 2;
            }
            // Normals scale by the inverse of the positions' factor, or they would no longer stand
            // upright on the stretched surface. (0.71, 0.71, 0) becomes (0.35, 0.71, 0), then
            // (0.45, 0.89, 0) at unit length: steeper, as the flattened dome is.
            for (Vec3& n : b.m.normals) n = glm::normalize(Vec3{n.x * 0.5f, n.y, n.z * 0.5f});
            b.m.closed = true;
            return std::move(b.m);
        }
        case BuiltinMesh::Cylinder: {
            Builder b;
            b.cylinder(0.5f, -0.5f, 0.5f, kSegments[detail], true, true);
            b.m.closed = true;
            return std::move(b.m);
        }
        case BuiltinMesh::Gem:
            return gem();
        case BuiltinMesh::Count:
            break;
    }
    // Count, or a value outside the enum, gives a box rather than an empty mesh.
    return box();
}

BuiltinMesh builtinMeshNamed(std::string_view name) {
    // The order has to match the BuiltinMesh values, since the position found is cast to the enum;
    // a new shape needs its name at the same place. Count as the result means no match.
    static constexpr std::string_view names[] = {"box", "plane", "sphere", "capsule", "cylinder", "quad", "gem"};
    for (int i = 0; i < static_cast<int>(BuiltinMesh::Count); ++i)
        if (names[i] == name) return static_cast<BuiltinMesh>(i);
    return BuiltinMesh::Count;
}

Result<MeshData> loadMeshFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("mesh " + file.string() + ": cannot be read");
    // With exceptions switched off, malformed JSON comes back as a discarded value, checked on the
    // next line.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail("mesh " + file.string() + ": not valid JSON");
    try {
        return parseMeshFile(j);
    } catch (const BadMesh& e) {
        return fail("mesh " + file.string() + ": " + e.message);
    }
}

MeshId MeshLibrary::named(std::string_view name) {
    if (BuiltinMesh b = builtinMeshNamed(name); b != BuiltinMesh::Count) return builtin(b);
    Library& lib = library();
    if (auto it = lib.files.find(name); it != lib.files.end()) return it->second;
    // Creates the entry with id 0 before anything can fail, so each early return below leaves the
    // failure remembered and the next call ends at the lookup above without reading the file or
    // logging again. The reference stays valid because map entries do not move and add() does not
    // touch this map.
    MeshId& id = lib.files[std::string(name)];
    // Letters, digits, '_' and '-' only: without dots and slashes the name cannot lead to another
    // folder.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) {
        // Cuts the name to 40 characters to keep the log line short.
        log::error("mesh \"" + std::string(name.substr(0, 40)) + "\": expected a shape or a plain file name");
        return id;
    }
    Result<MeshData> mesh = loadMeshFile(assetDir() / "meshes" / (std::string(name) + ".json"));
    if (!mesh) {
        log::error(mesh.error());   // said once; the renderer draws nothing
        return id;
    }
    // Parsing checks the fields one by one; this checks the finished mesh before it gets an id.
    if (std::string problem = validateMesh(mesh.value()); !problem.empty()) {
        log::error("mesh " + std::string(name) + ": " + problem);
        return id;
    }
    id = add(std::make_shared<const MeshData>(std::move(mesh).value()));
    return id;
}

// Shares ownership of the mesh with the caller. Null gives id 0 and changes nothing; adding the
// same mesh twice gives two ids.
MeshId MeshLibrary::add(std::shared_ptr<const MeshData> mesh) {
    if (!mesh) return 0;
    Library& lib = library();
    MeshId id = lib.next++;
    lib.meshes[id] = std::move(mesh);
    ++lib.version;
    return id;
}

// Built-in and unknown ids are not in the map, so releasing them does nothing and leaves the
// version as it was.
void MeshLibrary::release(MeshId id) {
    Library& lib = library();
    if (lib.meshes.erase(id)) ++lib.version;
}

// The pointer is borrowed: for an added mesh it holds until release(), unless someone else still
// shares the mesh. Id 0 and released ids give null.
const MeshData* MeshLibrary::find(MeshId id) {
    Library& lib = library();
    if (id >= 1 && id <= static_cast<MeshId>(BuiltinMesh::Count)) return &lib.builtins[id - 1];
    auto it = lib.meshes.find(id);
    return it == lib.meshes.end() ? nullptr : it->second.get();
}

std::uint64_t MeshLibrary::version() { return library().version; }

}   // namespace platform::render
