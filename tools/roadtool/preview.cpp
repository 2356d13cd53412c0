// tools/roadtool/preview.cpp - rasterising the top-down road picture.
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <stb_image_write.h>

#include "road/road_mesh.h"

namespace roadtool {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kGround{112, 176, 96};
constexpr Rgb kEdge{250, 250, 250};
constexpr Rgb kRunnerLine{40, 60, 150};
constexpr Rgb kKeptPoint{220, 40, 40};
constexpr Rgb kArm{240, 150, 30};
constexpr Rgb kSegmentEnd{30, 90, 220};

// Pixels are stored row by row from the top, three bytes each, with y growing downwards. The
// shapes all write through put, which clips and overwrites without blending, so whatever is drawn
// later covers what is already there.
class Canvas {
public:
    // Widening width first makes the whole product std::size_t, so a large picture does not
    // overflow int.
    Canvas(int width, int height, Rgb fill) : w_(width), h_(height), pixels_(std::size_t(width) * height * 3) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) put(x, y, fill);
    }

    // Tests each pixel centre in the clipped bounding box by its barycentric weights. For a(0,0),
    // b(4,0), c(0,4) the area term is 16; the centre (0.5, 0.5) gives 12/16, 2/16 and 2/16, all
    // non-negative, so it is painted.
    void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Rgb color) {
        int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        int x1 = std::min(w_ - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        int y1 = std::min(h_ - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        float area = edge(a, b, c);
        // Corners on one line would make the divisions below divide by zero.
        if (area == 0) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                glm::vec2 p(x + 0.5f, y + 0.5f);
                // Dividing by the signed area makes the weights positive inside for either
                // winding, so the corner order does not matter.
                float w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area, w2 = edge(a, b, p) / area;
                // Zero counts as inside, so triangles sharing an edge leave no gap along it.
                if (w0 >= 0 && w1 >= 0 && w2 >= 0) put(x, y, color);
            }
    }

    void disc(glm::vec2 centre, float radius, Rgb color) {
        for (int y = int(std::floor(centre.y - radius)); y <= int(std::ceil(centre.y + radius)); ++y)
            for (int x = int(std::floor(centre.x - radius)); x <= int(std::ceil(centre.x + radius)); ++x) {
                float dx = x + 0.5f - centre.x, dy = y + 0.5f - centre.y;
                if (dx * dx + dy * dy <= radius * radius) put(x, y, color);
            }
    }

    // Unlike disc, there is no test of pixel centres, so the square rounds outwards: centre 10 and
    // half 2 paint pixels 8 to 12, five across.
    void square(glm::vec2 centre, float half, Rgb color) {
        for (int y = int(std::floor(centre.y - half)); y <= int(std::ceil(centre.y + half)); ++y)
            for (int x = int(std::floor(centre.x - half)); x <= int(std::ceil(centre.x + half)); ++x) put(x, y, color);
    }

    void line(glm::vec2 a, glm::vec2 b, float thickness, Rgb color) {
        float length = glm::distance(a, b);
        // Discs sit at most half a pixel apart, so the stroke has no gaps: length 10 takes 20
        // steps and 21 discs. The minimum of 1 avoids 0/0 when both ends coincide, leaving a
        // single dot.
        int steps = std::max(1, int(std::ceil(length * 2)));
        for (int i = 0; i <= steps; ++i) disc(a + (b - a) * (float(i) / float(steps)), thickness * 0.5f, color);
    }

    bool save(const std::string& file) const {
        return stbi_write_png(file.c_str(), w_, h_, 3, pixels_.data(), w_ * 3) != 0;
    }

private:
    // Twice the signed area of a, b, p; the sign tells on which side of a-b the point p lies.
    static float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    void put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        std::size_t i = (std::size_t(y) * w_ + x) * 3;
        pixels_[i] = c.r, pixels_[i + 1] = c.g, pixels_[i + 2] = c.b;
    }
    int w_, h_;
    std::vector<std::uint8_t> pixels_;
};

}   // namespace

// Samples the road twice, evenly for the surface and edges and by the file's own settings for the
// runner's line. It then fits the picture to the geometry and paints from the surface up to the
// segment ends; that order decides what stays visible.
platform::Result<void> writePreview(const BuiltRoad& built, const std::string& pngFile, int size) {
    const road::Path& path = built.path;
    if (path.NumberOfSegs() == 0) return platform::fail("the road has no segment to draw");
    float length = 0;
    std::vector<road::SplinePoint> even = path.PathToVertexSpline(built.sampling.meshSpacing(), length);
    std::vector<road::SplinePoint> kept = path.PathToVertexSplineOpti(
        built.sampling.spacing, built.sampling.minDeltaAngle, length, built.sampling.precision);
    road::RoadMesh mesh = road::buildRoadMesh(even, built.width);

    // The picture frames everything drawn, with a margin.
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    // Height is dropped: world x and z become the picture's two axes. The bounds start inverted at
    // infinity, so the first point sets both.
    auto include = [&](road::Vec3 p) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    };
    for (const road::Vec3& v : mesh.vertices) include(v);
    for (const road::Vec3& v : path.SegmentEnds()) include(v);
    for (const road::Vec3& v : path.CurveControllers()) include(v);
    glm::vec2 extent = hi - lo;
    // Measured in world units: an extent of 200 by 50 gets a margin of 10, while a very short road
    // still gets 2.
    float margin = std::max(2.0f, 0.05f * std::max(extent.x, extent.y));
    lo -= margin, hi += margin, extent = hi - lo;
    float scale = float(size) / std::max(extent.x, extent.y);
    // The longer side sets the scale, and the 16-pixel minimum matters only for small sizes.
    int width = std::max(16, int(std::ceil(extent.x * scale))), height = std::max(16, int(std::ceil(extent.y * scale)));
    // Rows count downwards, so z is subtracted from the top bound to put larger z higher up.
    auto toPixel = [&](road::Vec3 p) { return glm::vec2((p.x - lo.x) * scale, (hi.y - p.z) * scale); };

    Canvas canvas(width, height, kGround);
    // Surface and kerbs, in the mesh's own colours.
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        // The first corner's colour fills the whole triangle; colours are not interpolated across
        // it.
        std::uint32_t i = mesh.triangles[t];
        const platform::Color& c = mesh.colors[i];
        // The conversion truncates and does not clamp, so channels must lie within 0 to 1.
        Rgb color{std::uint8_t(c.r * 255), std::uint8_t(c.g * 255), std::uint8_t(c.b * 255)};
        canvas.triangle(toPixel(mesh.vertices[i]), toPixel(mesh.vertices[mesh.triangles[t + 1]]),
                        toPixel(mesh.vertices[mesh.triangles[t + 2]]), color);
    }
    // The drivable edges, at half the width.
    for (std::size_t k = 1; k < even.size(); ++k) {
        auto a = road::SplinePoint::GetSideVerts(even[k - 1], built.width * 0.5f);
        auto b = road::SplinePoint::GetSideVerts(even[k], built.width * 0.5f);
        for (int side = 0; side < 2; ++side) canvas.line(toPixel(a[side]), toPixel(b[side]), 2, kEdge);
    }
    // The line the runner walks: straight between kept points.
    float dot = std::max(2.5f, size / 300.0f);
    for (std::size_t k = 1; k < kept.size(); ++k)
        canvas.line(toPixel(kept[k - 1].position), toPixel(kept[k].position), 1.5f, kRunnerLine);
    for (const road::SplinePoint& sp : kept) canvas.disc(toPixel(sp.position), dot * 0.7f, kKeptPoint);
    // Curve controllers on their arms, then the segment ends on top.
    for (int c = 0; c < path.NumberOfCrvCtrlrs(); ++c) {
        int point = road::Path::IndexOfPointOfCtrlr(c);
        // A controller whose point lies past the last one has no segment end to hang an arm on,
        // and indexing SegmentEnds with it would run out of range. It still counted towards the
        // frame above.
        if (point > path.LastPointIndex()) continue;
        road::Vec3 controller = path.CurveControllers()[std::size_t(c)];
        canvas.line(toPixel(path.SegmentEnds()[std::size_t(point)]), toPixel(controller), 1.5f, kArm);
        canvas.square(toPixel(controller), dot * 0.8f, kArm);
    }
    for (const road::Vec3& p : path.SegmentEnds()) {
        // The larger pale disc goes first, so the blue one leaves a rim of 0.4 dot around it.
        canvas.disc(toPixel(p), dot * 1.4f, kEdge);
        canvas.disc(toPixel(p), dot, kSegmentEnd);
    }
    if (!canvas.save(pngFile)) return platform::fail(pngFile + ": cannot be written");
    return {};
}

}   // namespace roadtool
