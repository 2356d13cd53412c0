// src/platform/render/rig.cpp - the library of rigged models and clips, and clip sampling.
#include "platform/render/rig.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"

namespace platform::render {
namespace {

struct Library {
    std::unordered_map<RigModelId, std::shared_ptr<const RigModelData>> models;
    std::unordered_map<RigClipId, std::shared_ptr<const RigClipData>> clips;
    RigModelId nextModel = 1;
    RigClipId nextClip = 1;
    std::uint64_t releases = 0;
};
Library& library() {
    static Library lib;
    return lib;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}   // namespace

std::string validateRigModel(const RigModelData& model) {
    if (model.details.empty() || model.details[0].positions.empty()) return "the model has no vertices";
    if (model.boneCount <= 0 || model.boneCount > 4096) return "the model's bone count is not from 1 to 4096";
    for (std::size_t d = 0; d < model.details.size(); ++d) {
        const RigMesh& m = model.details[d];
        const std::string at = "detail " + std::to_string(d) + ": ";
        const std::size_t n = m.positions.size();
        if (m.normals.size() != n || m.colors.size() != n || m.bones.size() != n)
            return at + "the normals, colours and bones are not one a vertex";
        if (m.indices.size() % 3 != 0) return at + "the triangle list is not whole triangles";
        for (std::uint32_t i : m.indices)
            if (i >= n) return at + "a triangle index is past the last vertex";
        for (std::size_t i = 0; i < n; ++i) {
            if (m.bones[i] >= model.boneCount) return at + "vertex " + std::to_string(i) + " follows no bone";
            if (!finite(m.positions[i])) return at + "vertex " + std::to_string(i) + " is not a finite position";
        }
    }
    return {};
}

std::string validateRigClip(const RigClipData& clip) {
    if (clip.boneCount <= 0 || clip.boneCount > 4096) return "the clip's bone count is not from 1 to 4096";
    if (clip.frameCount <= 0) return "the clip has no frames";
    if (!(clip.framesPerSecond > 0) || !std::isfinite(clip.framesPerSecond))
        return "the clip's frames a second are not above 0";
    if (clip.matrices.size() != std::size_t(clip.boneCount) * clip.frameCount)
        return "the clip has " + std::to_string(clip.matrices.size()) + " matrices for " +
               std::to_string(clip.frameCount) + " frames of " + std::to_string(clip.boneCount) + " bones";
    for (const Mat4& m : clip.matrices)
        for (int c = 0; c < 4; ++c)
            if (!finite(Vec3(m[c])) || !std::isfinite(m[c].w)) return "a bone matrix is not finite";
    return {};
}

RigModelId RigLibrary::addModel(std::shared_ptr<const RigModelData> model) {
    if (!model) return 0;
    if (std::string problem = validateRigModel(*model); !problem.empty()) {
        log::error("rig model: " + problem);
        return 0;
    }
    Library& lib = library();
    const RigModelId id = lib.nextModel++;
    lib.models[id] = std::move(model);
    return id;
}

RigClipId RigLibrary::addClip(std::shared_ptr<const RigClipData> clip) {
    if (!clip) return 0;
    if (std::string problem = validateRigClip(*clip); !problem.empty()) {
        log::error("rig clip: " + problem);
        return 0;
    }
    Library& lib = library();
    const RigClipId id = lib.nextClip++;
    lib.clips[id] = std::move(clip);
    return id;
}

void RigLibrary::releaseModel(RigModelId id) {
    if (library().models.erase(id)) ++library().releases;
}

void RigLibrary::releaseClip(RigClipId id) {
    if (library().clips.erase(id)) ++library().releases;
}

const RigModelData* RigLibrary::model(RigModelId id) {
    const Library& lib = library();
    auto it = lib.models.find(id);
    return it == lib.models.end() ? nullptr : it->second.get();
}

const RigClipData* RigLibrary::clip(RigClipId id) {
    const Library& lib = library();
    auto it = lib.clips.find(id);
    return it == lib.clips.end() ? nullptr : it->second.get();
}

std::uint64_t RigLibrary::releases() { return library().releases; }

ClipSample sampleClip(const RigClipData& clip, float time) {
    return sampleClip(clip.frameCount, clip.framesPerSecond, clip.loops, time);
}

ClipSample sampleClip(int n, float framesPerSecond, bool loops, float time) {
    ClipSample s;
    if (n <= 1 || !std::isfinite(time)) return s;
    float at = std::max(time, 0.0f) * framesPerSecond;
    if (loops) {
        at -= std::floor(at / float(n)) * float(n);
        s.frame0 = std::min(int(at), n - 1);
        s.frame1 = (s.frame0 + 1) % n;
    } else {
        at = std::min(at, float(n - 1));
        s.frame0 = std::min(int(at), n - 1);
        s.frame1 = std::min(s.frame0 + 1, n - 1);
    }
    s.blend = std::clamp(at - float(s.frame0), 0.0f, 1.0f);
    return s;
}

}   // namespace platform::render
