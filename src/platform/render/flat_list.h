// src/platform/render/flat_list.h - the vertices of the flat shader: shapes drawn by signed
// distance (rounded rectangles, ellipses, gems, rings, soft blobs), distance-field text and
// textured quads, gathered in runs of one texture each so a pass draws them in a few calls.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/frame.h"

namespace platform::render {

struct FlatVertex {
    Vec3 position;
    Vec2 uv;
    Color color, color2;
    float mode, fill, ring, outline;
    float halfX, halfY, radius, softness;
};

// The sources are in shaders/*.glsl. The flat shader draws shapes by signed distance, so every edge
// is smooth at any size. Modes: 0 rounded rectangle (soft when rect.w > 0), 1 ellipse, 2 gem,
// 3 ring, 4 text from the distance-field atlas, 5 texture, 6 soft blob. params: mode, fill (0..1
// from the left), ring thickness, text outline.
enum class FlatMode { RoundedRect = 0, Ellipse = 1, Gem = 2, Ring = 3, Text = 4, Texture = 5, Blob = 6 };

// Where a list of flat vertices is drawn with one texture.
struct FlatRun {
    std::size_t first, count;
    TextureId texture;
};

struct FlatList {
    std::vector<FlatVertex> vertices;
    std::vector<FlatRun> runs;
    void clear() {
        vertices.clear();
        runs.clear();
    }
    // A quad centred at `centre` spanned by unit axes `ax` and `ay` (ay points "down" in local p).
    void quad(Vec3 centre, Vec3 ax, Vec3 ay, Vec2 half, float pad, const FlatVertex& style, TextureId texture = 0) {
        if (runs.empty() || runs.back().texture != texture) runs.push_back({vertices.size(), 0, texture});
        Vec2 e = half + Vec2(pad);
        const Vec2 corners[6] = {{-e.x, -e.y}, {e.x, -e.y}, {e.x, e.y}, {-e.x, -e.y}, {e.x, e.y}, {-e.x, e.y}};
        for (Vec2 c : corners) {
            FlatVertex v = style;
            v.position = centre + ax * c.x + ay * c.y;
            v.uv = c;
            v.halfX = half.x;
            v.halfY = half.y;
            vertices.push_back(v);
        }
        runs.back().count += 6;
    }
    void glyph(Vec3 topLeft, Vec3 ax, Vec3 ay, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const FlatVertex& style) {
        if (runs.empty() || runs.back().texture != 0) runs.push_back({vertices.size(), 0, 0});
        const Vec2 corners[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (Vec2 c : corners) {
            FlatVertex v = style;
            Vec2 p = p0 + (p1 - p0) * c;
            v.position = topLeft + ax * p.x + ay * p.y;
            v.uv = uv0 + (uv1 - uv0) * c;
            vertices.push_back(v);
        }
        runs.back().count += 6;
    }
};

inline FlatVertex flatStyle(FlatMode mode, Color color) {
    FlatVertex v{};
    v.mode = static_cast<float>(mode);
    v.color = color;
    v.fill = 1;
    return v;
}

}   // namespace platform::render
