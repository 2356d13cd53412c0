// src/platform/render/rig.cpp - the library of rigged models and clips, and clip sampling.
#include "platform/render/rig.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"

namespace platform::render {
namespace {

// Data of one kind behind ids that are never reused: a renderer that kept an id can tell it is gone.
template <class Data> struct Entries {
    std::unordered_map<std::uint32_t, std::shared_ptr<const Data>> items;
    // Starts at 1, so 0 is never handed out and can stand for "no entry"; find(0) gives null.
    std::uint32_t next = 1;
    // 0, with one error line naming `what` and the problem, for data that is missing or not usable.
    std::uint32_t add(std::shared_ptr<const Data> data, const std::string& problem, const char* what) {
        if (!data) return 0;
        if (!problem.empty()) {
            log::error(std::string(what) + ": " + problem);
            return 0;
        }
        // next only goes up, so releasing entries does not make room for new ids once the limit is
        // reached.
        if (next >= kRigIdLimit) {
            log::error(std::string(what) + ": no ids are left");
            return 0;
        }
        const std::uint32_t id = next++;
        items[id] = std::move(data);
        return id;
    }
    // The pointer is borrowed: after a release it stays valid only while someone else still shares
    // the data.
    const Data* find(std::uint32_t id) const {
        auto it = items.find(id);
        return it == items.end() ? nullptr : it->second.get();
    }
};

struct Library {
    Entries<RigModelData> models;
    Entries<RigClipData> clips;
    std::uint64_t releases = 0;
};
Library& library() {
    static Library lib;
    return lib;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}   // namespace

std::string validateRigModel(const RigModelData& model) {
    // Only detail 0 must have vertices; a later detail with all its arrays empty passes.
    if (model.details.empty() || model.details[0].positions.empty()) return "the model has no vertices";
    if (model.boneCount <= 0 || model.boneCount > 4096) return "the model's bone count is not from 1 to 4096";
    for (std::size_t d = 0; d < model.details.size(); ++d) {
        const RigMesh& m = model.details[d];
        const std::string at = "detail " + std::to_string(d) + ": ";
        const std::size_t n = m.positions.size();
        // Has to come before the vertex loop below, which indexes bones by position number.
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
    // Written as !(x > 0) so that NaN is refused too; infinity needs the second test.
    if (!(clip.framesPerSecond > 0) || !std::isfinite(clip.framesPerSecond))
        return "the clip's frames a second are not above 0";
    // The cast makes the product unsigned and at least as wide as size_t: 4096 bones over
    // 1,000,000 frames is 4,096,000,000, past a 32-bit int.
    if (clip.matrices.size() != std::size_t(clip.boneCount) * clip.frameCount)
        return "the clip has " + std::to_string(clip.matrices.size()) + " matrices for " +
               std::to_string(clip.frameCount) + " frames of " + std::to_string(clip.boneCount) + " bones";
    for (const Mat4& m : clip.matrices)
        for (int c = 0; c < 4; ++c)
            if (!finite(Vec3(m[c])) || !std::isfinite(m[c].w)) return "a bone matrix is not finite";
    return {};
}

RigModelId RigLibrary::addModel(std::shared_ptr<const RigModelData> model) {
    // Validated in its own statement, before the pointer is moved into add(). A null model skips
    // validation and add() turns it into id 0.
    const std::string problem = model ? validateRigModel(*model) : std::string();
    return library().models.add(std::move(model), problem, "rig model");
}

RigClipId RigLibrary::addClip(std::shared_ptr<const RigClipData> clip) {
    const std::string problem = clip ? validateRigClip(*clip) : std::string();
    return library().clips.add(std::move(clip), problem, "rig clip");
}

void RigLibrary::releaseModel(RigModelId id) {
    // erase() returns how many entries went, so an unknown or already released id leaves the count
    // unchanged.
    if (library().models.items.erase(id)) ++library().releases;
}

void RigLibrary::releaseClip(RigClipId id) {
    if (library().clips.items.erase(id)) ++library().releases;
}

const RigModelData* RigLibrary::model(RigModelId id) { return library().models.find(id); }

const RigClipData* RigLibrary::clip(RigClipId id) { return library().clips.find(id); }

std::uint64_t RigLibrary::releases() { return library().releases; }

// Picks the two frames around `time` and how far to blend from frame0 to frame1. A clip of one
// frame or fewer, or a time that is not finite, gives the default sample.
ClipSample sampleClip(int n, float framesPerSecond, bool loops, float time) {
    ClipSample s;
    if (n <= 1 || !std::isfinite(time)) return s;
    float at = std::max(time, 0.0f) * framesPerSecond;
    if (loops) {
        // Wraps over n frames, not n - 1, because the step from the last frame back to the first
        // takes time too. With n = 10 at 30 a second, time 0.32 gives 9.6: frames 9 and 0, blend
        // 0.6.
        at -= std::floor(at / float(n)) * float(n);
        // Rounding in the wrap could leave `at` equal to n; the min keeps the index in range, and
        // the blend of 1 then lands on frame 0.
        s.frame0 = std::min(int(at), n - 1);
        s.frame1 = (s.frame0 + 1) % n;
    } else {
        // Past the end the last frame holds: with n = 10, 30 becomes 9, both frames are 9 and the
        // blend is 0.
        at = std::min(at, float(n - 1));
        s.frame0 = std::min(int(at), n - 1);
        s.frame1 = std::min(s.frame0 + 1, n - 1);
    }
    s.blend = std::clamp(at - float(s.frame0), 0.0f, 1.0f);
    return s;
}

}   // namespace platform::render
