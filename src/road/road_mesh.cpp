// src/road/road_mesh.cpp - building the road's surface and kerbs from its sampled centre line.
#include "road/road_mesh.h"

#include <cmath>

namespace road {

namespace {

// One cross-section of a strip: its two long edges at one centre-line point.
struct StripRow {
    Vec3 a, b;   // a is on the u = 0 side
    Vec3 normal;
    float v;
};

class MeshWriter {
public:
    explicit MeshWriter(RoadMesh& mesh) : mesh_(mesh) {}

    std::uint32_t addRow(const StripRow& row, platform::Color color) {
        auto first = static_cast<std::uint32_t>(mesh_.vertices.size());
        mesh_.vertices.insert(mesh_.vertices.end(), {row.a, row.b});
        mesh_.normals.insert(mesh_.normals.end(), {row.normal, row.normal});
        mesh_.uvs.insert(mesh_.uvs.end(), {Vec2(0, row.v), Vec2(1, row.v)});
        mesh_.colors.insert(mesh_.colors.end(), {color, color});
        return first;
    }

    // The quad between two rows, wound so that its face looks along the rows' normal.
    void addQuad(std::uint32_t from, std::uint32_t to) {
        const Vec3& a0 = mesh_.vertices[from];
        const Vec3& b0 = mesh_.vertices[from + 1];
        const Vec3& a1 = mesh_.vertices[to];
        if (glm::dot(glm::cross(a1 - a0, b0 - a0), mesh_.normals[from]) >= 0)
            mesh_.triangles.insert(mesh_.triangles.end(), {from, to, from + 1, from + 1, to, to + 1});
        else
            mesh_.triangles.insert(mesh_.triangles.end(), {from, from + 1, to, from + 1, to + 1, to});
    }

private:
    RoadMesh& mesh_;
};

}   // namespace

RoadMesh buildRoadMesh(const std::vector<SplinePoint>& centreLine, float width, const RoadMeshStyle& style) {
    RoadMesh mesh;
    if (centreLine.size() < 2) return mesh;
    MeshWriter writer(mesh);
    const float half = width * 0.5f;
    const float vScale = width > 0 ? 1.0f / width : 1.0f;

    std::vector<float> along(centreLine.size(), 0.0f);
    for (std::size_t k = 1; k < centreLine.size(); ++k)
        along[k] = along[k - 1] + glm::distance(centreLine[k - 1].position, centreLine[k].position);

    // The surface: one shared row per centre-line point.
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < centreLine.size(); ++k) {
        const SplinePoint& sp = centreLine[k];
        auto [left, right] = SplinePoint::GetSideVerts(sp, half);
        std::uint32_t row = writer.addRow({left, right, sp.rotation * platform::kUp, along[k] * vScale}, style.surface);
        if (k > 0) writer.addQuad(previous, row);
        previous = row;
    }

    // Each kerb is two strips, its inner wall and its top. Rows are shared along a stripe and
    // doubled where the colour changes, so the stripes keep sharp ends.
    for (float side : {-1.0f, 1.0f}) {
        for (int strip = 0; strip < 2; ++strip) {
            auto rowAt = [&](std::size_t k) {
                const SplinePoint& sp = centreLine[k];
                Vec3 outward = sp.rotation * (platform::kRight * side);
                Vec3 up = sp.rotation * platform::kUp;
                Vec3 edge = sp.position + outward * half;
                Vec3 edgeTop = edge + up * style.kerbHeight;
                float v = along[k] * vScale;
                if (strip == 0) return StripRow{edge, edgeTop, -outward, v};
                return StripRow{edgeTop, edgeTop + outward * style.kerbWidth, up, v};
            };
            std::uint32_t last = 0;
            bool lastIsDark = false, started = false;
            for (std::size_t k = 0; k + 1 < centreLine.size(); ++k) {
                float middle = (along[k] + along[k + 1]) * 0.5f;
                bool dark =
                    style.stripeLength > 0 && static_cast<long long>(std::floor(middle / style.stripeLength)) % 2 != 0;
                platform::Color color = dark ? style.kerbDark : style.kerbLight;
                if (!started || dark != lastIsDark) last = writer.addRow(rowAt(k), color);
                std::uint32_t next = writer.addRow(rowAt(k + 1), color);
                writer.addQuad(last, next);
                last = next;
                lastIsDark = dark;
                started = true;
            }
        }
    }
    return mesh;
}

RoadMesh drawnSurface(const Path& path, float width, float spacing) {
    if (path.NumberOfSegs() == 0) return {};   // the samplers need a segment
    float length = 0;
    return buildRoadMesh(path.PathToVertexSpline(spacing, length), width);
}

}   // namespace road
