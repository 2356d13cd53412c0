// src/characters/character_rig.cpp - character looks baked into rigged models and clips.
#include "characters/character_rig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/render/mesh.h"

namespace characters {

using namespace platform;
using namespace platform::render;
namespace {

struct StateClip {
    std::string_view name;
    float seconds;   // one loop, or the whole fall
    bool loops;
};
// Each state's period: its pose is the same a period later. "Death" lies still after 1.5 s.
constexpr StateClip kStateClips[] = {
    {"Idle", 6.4f, true},    {"Running", 0.62f, true}, {"Walking", 1.0f, true}, {"Normal", 0.72f, true},
    {"Winner", 0.56f, true}, {"Looser", 2.7f, true},   {"Victory", 0.8f, true}, {"Yes", 0.7f, true},
    {"No", 0.55f, true},     {"Sitting", 7.0f, true},  {"Death", 1.5f, false},
};
constexpr int kStateCount = int(std::size(kStateClips));

int stateIndex(std::string_view state) {
    for (int i = 0; i < kStateCount; ++i)
        if (kStateClips[i].name == state) return i;
    return 0;   // posed as "Idle"
}

// The bytes of a look, field by field (no padding), with the banner: the key of its model.
std::string lookKey(const CharacterLook& l, bool banner) {
    std::string key;
    auto put = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
    for (const Color* c : {&l.skin, &l.shirt, &l.sleeves, &l.pants, &l.shoes, &l.hair, &l.hatColor, &l.accent})
        put(c, sizeof(Color));
    const std::uint8_t kinds[] = {std::uint8_t(l.hat), std::uint8_t(l.hairKind), std::uint8_t(l.glasses),
                                  std::uint8_t(banner)};
    put(kinds, sizeof kinds);
    for (const float* f : {&l.headScale, &l.bodyWidth, &l.bodyHeight}) put(f, sizeof(float));
    return key;
}

struct Entry {
    CharacterModelSource source;
    RigClipId clips[kStateCount] = {};
};

struct Cache {
    std::map<std::string, RigModelId, std::less<>> byLook;
    std::map<RigModelId, Entry> models;
    std::map<RigClipId, int> clipStates;
    // The unit shapes at every detail level, made once.
    std::vector<MeshData> shapes[3];
    Cache() {
        const BuiltinMesh kinds[] = {BuiltinMesh::Box, BuiltinMesh::Sphere, BuiltinMesh::Cylinder};
        for (int s = 0; s < 3; ++s)
            for (int d = 0; d < kRigDetailLevels; ++d) shapes[s].push_back(makeBuiltinMesh(kinds[s], d));
        // The coarsest box shares its corners (8 vertices, not 24): a few pixels across, its
        // rounded shading does not show, and most of a far character's vertices are its boxes'.
        shapes[0].back() = welded(shapes[0].back());
    }
    // `mesh` with the vertices that share a position made one, their normals averaged.
    static MeshData welded(const MeshData& mesh) {
        MeshData out;
        out.closed = mesh.closed;
        std::vector<std::uint32_t> into(mesh.positions.size());
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            auto same = std::find(out.positions.begin(), out.positions.end(), mesh.positions[i]);
            into[i] = std::uint32_t(same - out.positions.begin());
            if (same == out.positions.end()) {
                out.positions.push_back(mesh.positions[i]);
                out.normals.push_back(Vec3(0));
            }
            out.normals[into[i]] += mesh.normals[i];
        }
        for (Vec3& n : out.normals) n = normalizedOrZero(n);
        for (std::uint32_t i : mesh.indices) out.indices.push_back(into[i]);
        return out;
    }
};
Cache& cache() {
    static Cache c;
    return c;
}

RigModelData buildModel(const CharacterLook& look, bool banner) {
    CharacterParts parts;
    buildCharacter(look, pose("Idle", 0), banner, parts);
    RigModelData model;
    model.boneCount = parts.count;
    model.details.resize(kRigDetailLevels);
    // The coarsest level is drawn under kRigDetailPixels' last height (28 pixels for 1.8 units):
    // parts under 0.08 across (eyes, cheeks, badges: about a pixel there) are left out. Their
    // bones stay, unused.
    constexpr float kSmallestCoarsePart = 0.08f;
    auto across = [](const Mat4& m) {
        return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    };
    for (int d = 0; d < kRigDetailLevels; ++d) {
        RigMesh& out = model.details[d];
        for (int i = 0; i < parts.count; ++i) {
            if (d == kRigDetailLevels - 1 && across(parts.parts[i].transform) < kSmallestCoarsePart) continue;
            const MeshData& shape = cache().shapes[static_cast<int>(parts.parts[i].shape)][d];
            const auto base = std::uint32_t(out.positions.size());
            out.positions.insert(out.positions.end(), shape.positions.begin(), shape.positions.end());
            out.normals.insert(out.normals.end(), shape.normals.begin(), shape.normals.end());
            out.colors.insert(out.colors.end(), shape.positions.size(), parts.parts[i].color);
            out.bones.insert(out.bones.end(), shape.positions.size(), std::uint16_t(i));
            for (std::uint32_t index : shape.indices) out.indices.push_back(base + index);
        }
    }
    return model;   // bounds, height and shadow: the defaults are the character's
}

RigClipData bakeClip(const Entry& e, const StateClip& state) {
    // Fast states at 60 frames a second; slow long ones (the idle breath, sitting) more coarsely,
    // at no fewer than 14 a second, so that no clip takes much of the bone texture.
    constexpr int kMaxFrames = 96;
    RigClipData clip;
    const int frames = std::clamp(int(std::lround(state.seconds * 60)), 2, kMaxFrames);
    clip.loops = state.loops;
    clip.frameCount = state.loops ? frames : frames + 1;
    clip.framesPerSecond = float(frames) / state.seconds;
    CharacterParts parts;
    for (int f = 0; f < clip.frameCount; ++f) {
        buildCharacter(e.source.look, pose(state.name, float(f) / clip.framesPerSecond), e.source.holdsBanner, parts);
        if (f == 0) {
            clip.boneCount = parts.count;
            clip.matrices.reserve(std::size_t(parts.count) * clip.frameCount);
        }
        for (int i = 0; i < parts.count; ++i) clip.matrices.push_back(parts.parts[i].transform);
    }
    return clip;
}

}   // namespace

RigModelId characterModel(const CharacterLook& look, bool holdsBanner) {
    Cache& c = cache();
    const std::string key = lookKey(look, holdsBanner);
    if (auto it = c.byLook.find(key); it != c.byLook.end()) return it->second;
    const RigModelId id = RigLibrary::addModel(std::make_shared<const RigModelData>(buildModel(look, holdsBanner)));
    c.byLook[key] = id;
    if (id) c.models[id] = Entry{{look, holdsBanner}, {}};
    return id;
}

RigClipId characterClip(RigModelId model, std::string_view state) {
    auto it = cache().models.find(model);
    if (it == cache().models.end()) return 0;
    const int s = stateIndex(state);
    RigClipId& clip = it->second.clips[s];
    if (!clip) {
        clip = RigLibrary::addClip(std::make_shared<const RigClipData>(bakeClip(it->second, kStateClips[s])));
        cache().clipStates[clip] = s;
    }
    return clip;
}

const CharacterModelSource* characterModelSource(RigModelId model) {
    auto it = cache().models.find(model);
    return it == cache().models.end() ? nullptr : &it->second.source;
}

std::string_view characterClipState(RigClipId clip) {
    auto it = cache().clipStates.find(clip);
    return it == cache().clipStates.end() ? std::string_view() : kStateClips[it->second].name;
}

RigDraw characterRig(const CharacterDraw& c) {
    RigDraw r;
    r.model = c.model;
    r.rig = characterModel(c.look, c.holdsBanner);
    r.clip = characterClip(r.rig, c.state);
    r.time = c.stateTime;
    r.dissolve = c.dissolve;
    r.blobShadow = c.blobShadow;
    return r;
}

}   // namespace characters
