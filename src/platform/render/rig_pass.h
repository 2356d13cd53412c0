// src/platform/render/rig_pass.h - the renderer's part for rigged models: their meshes and clips on
// the GPU, the frame's instances grouped by model and detail level, and one instanced draw each.
#pragma once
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

    void clear();
    // The model of that id, uploaded on first use; nullptr when there is none or it is not usable.
    const Model* model(RigModelId id);
    // One instance of `model` at `detail`, posed by `clip` at `time`; false when the clip is gone or
    // has fewer bones than the model.
    bool add(RigModelId id, const Model& model, int detail, RigClipId clip, float time, const Mat4& world,
             float dissolve);
    int instanceCount() const { return instanceCount_; }
    // Hands the frame's instances and shadows to GL.
    void upload();
    // Draws each batch; the caller has set the program's lighting. Returns the draw calls made.
    int draw();

    // A soft disc on the ground under a model, drawn by drawShadows in one call with every other.
    void addShadow(Vec3 feet, float radius, float strength) { shadows_.push_back({Vec4(feet, radius), strength}); }
    // The discs, over what is drawn, with blending and the depth offset the caller has set.
    int drawShadows(const Mat4& viewProj, Vec3 camera, Vec2 fog, Color fogColor);

private:
    struct Instance {
        Mat4 model;
        Vec4 pose;   // first texel of frame 0 and of frame 1, blend, dissolve
    };
    struct Clip {
        int firstTexel = -1;   // -1: not in the bone texture yet
        int boneCount = 0, frameCount = 0;
        float framesPerSecond = 0;
        bool loops = false;
        bool bad = false;
    };
    const Clip* clip(RigClipId id);
    void growBoneTexture(int rows);
    void forgetReleased();

    struct Shadow {
        Vec4 disc;   // centre, radius
        float strength;
    };
    GLuint program_ = 0;
    GLuint instanceBuffer_ = 0;
    GLuint shadowProgram_ = 0, shadowVao_ = 0, shadowBuffer_ = 0;
    std::vector<Shadow> shadows_;
    GLuint boneTexture_ = 0;
    int boneRows_ = 0, usedRows_ = 0, maxRows_ = 0;
    std::vector<float> boneTexels_;   // what the texture holds, to copy into a larger one
    std::uint64_t releases_ = 0;
    std::vector<Model> models_;   // by id: ids are small and never reused
    std::vector<Clip> clips_;
    // Instances by model id and detail level: batches_[id * kRigDetailLevels + detail].
    std::vector<std::vector<Instance>> batches_;
    std::vector<std::uint32_t> usedBatches_;   // the batches with instances this frame, in first-use order
    int instanceCount_ = 0;
    bool warnedFull_ = false;
};

}   // namespace platform::render
