// src/platform/render/rig_pass.h - the renderer's part for rigged models: their meshes and clips on
// the GPU, the frame's instances grouped by model and detail level, and one instanced draw each,
// then every instance's blob shadow in one more draw from the same buffer.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "platform/render/rig.h"

namespace platform::render {

class RigPass {
public:
    // What the renderer needs of a model to cull it and choose its detail.
    struct Model {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::uint32_t first[kRigDetailLevels] = {}, count[kRigDetailLevels] = {};
        int boneCount = 0;
        Vec3 boundsCentre{0};
        float boundsRadius = 0, height = 0, shadowRadius = 0;
        bool usable = false;
        bool missing = false;   // released or never added: not looked up again
    };

    RigPass() = default;
    ~RigPass();
    RigPass(const RigPass&) = delete;
    RigPass& operator=(const RigPass&) = delete;

    // Compiles the rig shader over the lit fragment shader and makes the bone texture.
    bool init(std::string& error);
    GLuint program() const { return program_; }

    // Opens the frame's instance buffer, laid out from the last frame's counts of each model and
    // detail with some room to spare, so that each instance is written once, where the GPU reads it.
    void begin();
    // The model of that id, uploaded on first use; nullptr when there is none or it is not usable.
    // Asked for every drawn character: the usual case, one already uploaded, is a load and a test.
    const Model* model(RigModelId id) {
        if (id < models_.size() && models_[id].usable) return &models_[id];
        return uploadModel(id);
    }
    // One instance of `model` at `detail`, placed by `world`, posed by `clip` at `time`,
    // with a blob shadow of `shadowRadius` under it (0: none); false when the clip is gone or has
    // fewer bones than the model.
    bool add(RigModelId id, const Model& model, int detail, RigClipId clipId, float time, const RigPlacement& world,
             float dissolve, float shadowRadius) {
        const Clip* c = clip(clipId);
        if (!c || c->boneCount < model.boneCount) return false;
        const std::uint32_t b = id * kRigDetailLevels + std::uint32_t(detail);
        if (b >= batches_.size()) batches_.resize(b + 1);
        Batch& batch = batches_[b];
        if (!batch.listed) {
            batch.listed = true;
            usedBatches_.push_back(b);
        }
        if (batch.count < batch.room) {
            Instance& i = out_[batch.first + batch.count];
            i.rows[0] = world.rows[0];
            i.rows[1] = world.rows[1];
            i.rows[2] = world.rows[2];
            i.pose =
                Vec4(float(c->headerTexel), std::isfinite(time) ? time : 0.0f, std::max(0.0f, dissolve), shadowRadius);
        } else {
            outgrown_ = true;
        }
        ++batch.count;
        ++instanceCount_;
        return true;
    }
    // Whether every instance added since begin found room. When not, the caller calls begin again,
    // which lays the buffer out from this frame's counts, and adds them all again: they then fit.
    bool laidOut() const { return !outgrown_; }
    int instanceCount() const { return instanceCount_; }
    // Hands the frame's instances to GL.
    void upload();
    // Draws each batch; the caller has set the program's lighting. Returns the draw calls made.
    int draw();
    // The instances' soft discs on the ground, over what is drawn, with blending and the depth offset
    // the caller has set: one call for them all.
    int drawShadows(const Mat4& viewProj, Vec3 camera, Vec2 fog, Color fogColor);

private:
    // What the GPU reads of a drawn model: 64 bytes. The clip is named by the texel of its header,
    // and the shader finds the frames and the blend itself.
    struct Instance {
        Vec4 rows[3];   // the first three rows of the affine world matrix
        Vec4 pose;   // clip header texel, clip time, dissolve, shadow radius
    };
    struct Clip {
        int headerTexel = -1;   // -1: not in the bone texture yet
        int boneCount = 0;
        bool bad = false;
    };
    const Clip* clip(RigClipId id) {
        if (id < clips_.size() && clips_[id].headerTexel >= 0) return &clips_[id];
        return uploadClip(id);
    }
    const Model* uploadModel(RigModelId id);
    void unmapInstances();
    const Clip* uploadClip(RigClipId id);
    void growBoneTexture(int rows);
    void forgetReleased();

    GLuint program_ = 0;
    GLuint instanceBuffer_ = 0;
    GLuint shadowProgram_ = 0, shadowVao_ = 0;
    GLuint boneTexture_ = 0;
    int boneRows_ = 0, usedRows_ = 0, maxRows_ = 0;
    std::vector<float> boneTexels_;   // what the texture holds, to copy into a larger one
    std::uint64_t releases_ = 0;
    std::vector<Model> models_;   // by id: ids are small and never reused
    std::vector<Clip> clips_;
    // This frame's instances by model id and detail level, batches_[id * kRigDetailLevels + detail]:
    // how many were added, and the part of the instance buffer kept for them.
    struct Batch {
        std::uint32_t count = 0, first = 0, room = 0;
        bool listed = false;   // in usedBatches_
    };
    std::vector<Batch> batches_;
    std::vector<std::uint32_t> usedBatches_;   // the batches with instances, in the buffer's order
    std::uint32_t laidOutInstances_ = 0;   // the rooms of them all: the buffer's instances this frame
    Instance* out_ = nullptr;   // where this frame's instances are written
    bool mapped_ = false;   // out_ is GL's buffer, mapped; otherwise staging_
    bool outgrown_ = false;
    std::vector<Instance> staging_;   // where GL's buffer cannot be written in place (the page)
    int instanceCount_ = 0;
    bool warnedFull_ = false;
};

}   // namespace platform::render
