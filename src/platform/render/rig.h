// src/platform/render/rig.h - rigged models drawn one instance each and posed on the GPU: a model is
// a mesh whose every vertex follows one bone, a clip is every bone's matrix at evenly spaced times,
// and a draw names the two by handle with the clip time. Models and clips are registered once; a
// frame then carries a few dozen bytes per drawn thing, whatever its mesh holds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform::render {

// Handles of rigged models and clips; 0 is none. Ids are never reused, so a renderer that cached
// one can tell it is gone. They stay under kRigIdLimit: a draw keeps a flag in the model id's top bit.
using RigModelId = std::uint32_t;
using RigClipId = std::uint32_t;
inline constexpr std::uint32_t kRigIdLimit = 1u << 31;

// One detail level of a rigged model: triangles whose vertices each carry a colour and the bone
// they follow. Positions and normals are in the bone's own space.
struct RigMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors;
    std::vector<std::uint16_t> bones;
    std::vector<std::uint32_t> indices;
};

// Detail levels a renderer picks from by height on screen: 0 for the tallest, then each coarser.
// A model is drawn at detail 0 while it stands at least kRigDetailPixels[0] pixels tall, at 1 down
// to kRigDetailPixels[1], and at the coarsest below (the one place these heights are set).
inline constexpr int kRigDetailLevels = 3;
inline constexpr float kRigDetailPixels[kRigDetailLevels - 1] = {90, 28};

struct RigModelData {
    // Detail 0 first; a level left empty draws the finer one before it.
    std::vector<RigMesh> details;
    int boneCount = 0;   // every vertex's bone is below it
    // A sphere holding the model in every pose, in model space, for culling; and its standing
    // height, for the detail level.
    Vec3 boundsCentre{0, 1, 0};
    float boundsRadius = 2;
    float height = 1.8f;
    float shadowRadius = 0.48f;   // the soft disc under it, when a draw asks for one
};

// Every bone's transform into model space at `frameCount` evenly spaced times, frame after frame:
// bone b of frame f is matrices[f * boneCount + b]. A looping clip's last frame blends into its
// first; one that does not loop holds its last frame.
struct RigClipData {
    int boneCount = 0;
    int frameCount = 0;
    float framesPerSecond = 30;
    bool loops = true;
    std::vector<Mat4> matrices;   // affine: the last row of each is (0, 0, 0, 1)
};

// Empty when the data is usable; otherwise what is wrong with it, for the error line.
std::string validateRigModel(const RigModelData& model);
std::string validateRigClip(const RigClipData& clip);

// Every rigged model and clip a frame can name.
class RigLibrary {
public:
    // 0 (with one error line saying why) for data that is not usable.
    static RigModelId addModel(std::shared_ptr<const RigModelData> model);
    static RigClipId addClip(std::shared_ptr<const RigClipData> clip);
    static void releaseModel(RigModelId id);
    static void releaseClip(RigClipId id);
    static const RigModelData* model(RigModelId id);   // nullptr once released or never added
    static const RigClipData* clip(RigClipId id);
    // Bumped whenever a model or a clip is released: a renderer then frees what it kept of them.
    static std::uint64_t releases();
};

// The clip's two nearest frames at `time` seconds and how far between them: frame0 blended toward
// frame1 by `blend` (0..1). Looping wraps the time; otherwise it holds at either end. The rig vertex
// shader does the same sums on the GPU; this is their reference on the CPU.
struct ClipSample {
    int frame0 = 0, frame1 = 0;
    float blend = 0;
};
ClipSample sampleClip(int frameCount, float framesPerSecond, bool loops, float time);

// Where a rigged model stands: the first three rows of its model-to-world matrix, which is affine
// (its last row is 0 0 0 1). Laid out as the GPU reads an instance, so that a draw is copied there,
// not transposed.
struct RigPlacement {
    Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    RigPlacement() = default;
    // From any affine matrix (implicit: a placement is what such a matrix says).
    RigPlacement(const Mat4& m)   // NOLINT(google-explicit-constructor)
        : rows{{m[0][0], m[1][0], m[2][0], m[3][0]},
               {m[0][1], m[1][1], m[2][1], m[3][1]},
               {m[0][2], m[1][2], m[2][2], m[3][2]}} {}
    Vec3 axis(int i) const { return {rows[0][i], rows[1][i], rows[2][i]}; }   // the model's axis i in the world
    Vec3 translation() const { return {rows[0].w, rows[1].w, rows[2].w}; }
    Vec3 apply(Vec3 p) const {
        const Vec4 q(p, 1);
        return {glm::dot(rows[0], q), glm::dot(rows[1], q), glm::dot(rows[2], q)};
    }
    Mat4 matrix() const { return Mat4(Vec4(axis(0), 0), Vec4(axis(1), 0), Vec4(axis(2), 0), Vec4(translation(), 1)); }
};

// A rigged model to draw: which one, where, and its clip at what time. One cache line each: a
// frame may hold thousands.
struct RigDraw {
    RigPlacement model;   // model space to world
    RigModelId rig : 31 = 0;
    bool blobShadow : 1 = true;
    RigClipId clip = 0;   // with fewer bones than the model, or none, the model is not drawn
    float time = 0;   // seconds into the clip
    float dissolve = 0;   // 0 whole .. 1 gone
};
static_assert(sizeof(RigDraw) == 64);

}   // namespace platform::render
