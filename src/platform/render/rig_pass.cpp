// src/platform/render/rig_pass.cpp - rigged models on the GPU.
//
// Every clip sits in one float texture from the start of a row: a header the width of a bone (frame
// count, frames a second, whether it loops, texels a frame), then its bones' matrices, three texels a
// bone (the rows of its affine matrix), frame after frame. The vertex shader reads the header, finds
// the two frames nearest the clip time and blends a vertex's bone between them. So an instance is
// 64 bytes (its world matrix's three rows, the clip, the time, the dissolve and the shadow), written
// once, and a model at a detail level is one instanced draw however many stand in the frame; the
// blob shadows are one more, from the same buffer.
#include "platform/render/rig_pass.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"
#include "platform/render/gl_program.h"
#include "platform/render/shaders.h"   // generated from shaders/*.glsl at build time

namespace platform::render {
namespace {

constexpr int kBoneTextureWidth = 1023;   // as in rig_vertex.glsl
constexpr int kVertexFloats = 11;   // position, normal, colour, bone

}   // namespace

RigPass::~RigPass() {
    for (Model& m : models_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteVertexArrays(1, &shadowVao_);
    glDeleteTextures(1, &boneTexture_);
    glDeleteProgram(program_);
    glDeleteProgram(shadowProgram_);
}

bool RigPass::init(std::string& error) {
    program_ = linkProgram(shaders::kRigVertex, shaders::kLitFragment, "rig", error);
    if (!program_) return false;
    shadowProgram_ = linkProgram(shaders::kShadowVertex, shaders::kFlatFragment, "shadow", error);
    if (!shadowProgram_) return false;
    glGenBuffers(1, &instanceBuffer_);
    // The shadows read the whole instance buffer, every batch in it one after another.
    glGenVertexArrays(1, &shadowVao_);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * sizeof(Vec4)));
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxRows_ = std::clamp(int(maxSize), 1, 4096);
    growBoneTexture(16);
    return true;
}

void RigPass::growBoneTexture(int rows) {
    rows = std::min(rows, maxRows_);
    if (boneTexture_ && rows <= boneRows_) return;
    boneRows_ = rows;
    boneTexels_.resize(std::size_t(boneRows_) * kBoneTextureWidth * 4, 0.0f);
    if (!boneTexture_) glGenTextures(1, &boneTexture_);
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    // Float texels are fetched, never filtered.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kBoneTextureWidth, boneRows_, 0, GL_RGBA, GL_FLOAT, boneTexels_.data());
}

void RigPass::forgetReleased() {
    releases_ = RigLibrary::releases();
    for (std::size_t id = 0; id < models_.size(); ++id) {
        Model& m = models_[id];
        if (!m.vao || RigLibrary::model(RigModelId(id))) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m = Model{};
        m.missing = true;
    }
    // The texture is laid out anew from the clips still drawn.
    clips_.clear();
    usedRows_ = 0;
}

void RigPass::begin() {
    if (RigLibrary::releases() != releases_) forgetReleased();
    unmapInstances();   // a layout outgrown part-way: laid out again
    // Each batch drawn last time (or added since the last begin) keeps room for its count and an
    // eighth more, so that characters moving between detail levels seldom outgrow it.
    std::uint32_t first = 0;
    std::size_t kept = 0;
    for (std::uint32_t b : usedBatches_) {
        Batch& batch = batches_[b];
        if (batch.count == 0) {
            batch = Batch{};
            continue;
        }
        batch.first = first;
        batch.room = batch.count + batch.count / 8 + 4;
        batch.count = 0;
        first += batch.room;
        usedBatches_[kept++] = b;
    }
    usedBatches_.resize(kept);
    laidOutInstances_ = first;
    instanceCount_ = 0;
    outgrown_ = false;
    out_ = nullptr;
    if (first == 0) return;
    const auto bytes = GLsizeiptr(first * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
#ifndef __EMSCRIPTEN__   // WebGL maps no buffer: there the instances are laid out here and copied
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    out_ = static_cast<Instance*>(
        glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    mapped_ = out_ != nullptr;
#endif
    if (!mapped_) {
        staging_.resize(first);
        out_ = staging_.data();
    }
}

const RigPass::Model* RigPass::uploadModel(RigModelId id) {
    if (id < models_.size() && (models_[id].usable || models_[id].missing))
        return models_[id].usable ? &models_[id] : nullptr;
    if (id >= models_.size()) models_.resize(id + 1);
    Model& m = models_[id];
    const RigModelData* data = RigLibrary::model(id);
    if (!data) {
        m.missing = true;   // remembered: not looked up again each frame
        return nullptr;
    }
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    int uploaded = -1;   // the detail whose mesh the last level drew
    for (int d = 0; d < kRigDetailLevels; ++d) {
        // A level the model leaves out (or leaves empty) draws the finer one before it.
        int from = std::min<int>(d, int(data->details.size()) - 1);
        while (from > 0 && data->details[from].positions.empty()) --from;
        if (from == uploaded) {
            m.first[d] = m.first[d - 1];
            m.count[d] = m.count[d - 1];
            continue;
        }
        uploaded = from;
        const RigMesh& mesh = data->details[from];
        const auto base = std::uint32_t(vertices.size() / kVertexFloats);
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            const Vec3 p = mesh.positions[i], n = mesh.normals[i];
            const Color c = mesh.colors[i];
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, float(mesh.bones[i])});
        }
        m.first[d] = std::uint32_t(indices.size());
        m.count[d] = std::uint32_t(mesh.indices.size());
        for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
    }
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    const int sizes[] = {3, 3, 4, 1};
    std::size_t offset = 0;
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kVertexFloats * sizeof(float),
                              reinterpret_cast<void*>(offset));
        offset += sizes[i] * sizeof(float);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    for (int i = 4; i < 8; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    m.boneCount = data->boneCount;
    m.boundsCentre = data->boundsCentre;
    m.boundsRadius = data->boundsRadius;
    m.height = data->height;
    m.shadowRadius = data->shadowRadius;
    m.usable = true;
    return &m;
}

const RigPass::Clip* RigPass::uploadClip(RigClipId id) {
    if (id < clips_.size() && (clips_[id].headerTexel >= 0 || clips_[id].bad))
        return clips_[id].bad ? nullptr : &clips_[id];
    if (id >= clips_.size()) clips_.resize(id + 1);
    Clip& c = clips_[id];
    const RigClipData* data = RigLibrary::clip(id);
    if (!data) {
        c.bad = true;
        return nullptr;
    }
    const int texels = 3 + data->boneCount * 3 * data->frameCount;
    const int rows = (texels + kBoneTextureWidth - 1) / kBoneTextureWidth;
    if (usedRows_ + rows > boneRows_) growBoneTexture(std::max(boneRows_ * 2, usedRows_ + rows));
    if (usedRows_ + rows > boneRows_) {
        if (!warnedFull_) log::error("renderer: the rigs' clips fill the bone texture; later clips are not drawn");
        warnedFull_ = true;
        c.bad = true;
        return nullptr;
    }
    float* out = boneTexels_.data() + std::size_t(usedRows_) * kBoneTextureWidth * 4;
    const float header[12] = {float(data->frameCount), data->framesPerSecond, data->loops ? 1.0f : 0.0f,
                              float(data->boneCount * 3)};
    out = std::copy(std::begin(header), std::end(header), out);
    for (const Mat4& m : data->matrices)
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) *out++ = m[col][r];
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, usedRows_, kBoneTextureWidth, rows, GL_RGBA, GL_FLOAT,
                    boneTexels_.data() + std::size_t(usedRows_) * kBoneTextureWidth * 4);
    c.headerTexel = usedRows_ * kBoneTextureWidth;
    c.boneCount = data->boneCount;
    usedRows_ += rows;
    return &c;
}

void RigPass::unmapInstances() {
    if (!mapped_) return;
#ifndef __EMSCRIPTEN__   // never mapped there
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glUnmapBuffer(GL_ARRAY_BUFFER);
#endif
    mapped_ = false;
}

void RigPass::upload() {
    if (!out_) return;
    // The room a batch did not use is drawn too, by the shadows' one call over the whole buffer:
    // instances there cast none.
    for (std::uint32_t b : usedBatches_) {
        const Batch& batch = batches_[b];
        std::fill(out_ + batch.first + batch.count, out_ + batch.first + batch.room, Instance{});
    }
    if (mapped_) {
        unmapInstances();
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(laidOutInstances_ * sizeof(Instance)), out_, GL_STREAM_DRAW);
    }
    out_ = nullptr;
}

int RigPass::draw() {
    if (instanceCount_ == 0) return 0;
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uBones"), 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_CULL_FACE);   // every part of a rig is a closed shape
    int calls = 0;
    for (std::uint32_t b : usedBatches_) {
        const Model& m = models_[b / kRigDetailLevels];
        const int detail = int(b % kRigDetailLevels);
        const std::size_t n = batches_[b].count;
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        const std::size_t base = std::size_t(batches_[b].first) * sizeof(Instance);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + c * sizeof(Vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(m.count[detail]), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(std::size_t(m.first[detail]) * sizeof(std::uint32_t)),
                                GLsizei(n));
        ++calls;
    }
    glBindVertexArray(0);
    return calls;
}

int RigPass::drawShadows(const Mat4& viewProj, Vec3 camera, Vec2 fog, Color fogColor) {
    if (instanceCount_ == 0) return 0;
    glUseProgram(shadowProgram_);
    setMat4(shadowProgram_, "uViewProj", viewProj);
    setVec3(shadowProgram_, "uCamPos", camera);
    glUniform2f(glGetUniformLocation(shadowProgram_, "uFog"), fog.x, fog.y);
    setColor3(shadowProgram_, "uFogColor", fogColor);
    glUniform1i(glGetUniformLocation(shadowProgram_, "uTex"), 0);
    glUniform1i(glGetUniformLocation(shadowProgram_, "uAtlas"), 1);
    glBindVertexArray(shadowVao_);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(laidOutInstances_));
    glBindVertexArray(0);
    return 1;
}

}   // namespace platform::render
