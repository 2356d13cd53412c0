// src/characters/character.h - the articulated low-poly character: its looks, its skeleton and the
// poses of its animation states.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/result.h"

namespace characters {

using platform::Color;
using platform::Mat4;
using platform::Quat;
using platform::Result;
using platform::Vec3;

enum class HatKind : std::uint8_t { None, Cap, SoldierCap, Crown, TopHat, Beanie };
enum class HairKind : std::uint8_t { None, Short, Long };

// How a character looks. Everything here is colour and shape choice; the skeleton is shared.
struct CharacterLook {
    Color skin{0.98f, 0.80f, 0.64f, 1};
    Color shirt{0.20f, 0.55f, 0.95f, 1};
    Color sleeves{0.20f, 0.55f, 0.95f, 1};   // upper arms
    Color pants{0.22f, 0.25f, 0.38f, 1};
    Color shoes{0.95f, 0.95f, 0.95f, 1};
    Color hair{0.30f, 0.18f, 0.10f, 1};
    Color hatColor{0.95f, 0.25f, 0.25f, 1};
    Color accent{1.0f, 0.85f, 0.20f, 1};   // hat badge, belt, the banner's cloth
    HatKind hat = HatKind::None;
    HairKind hairKind = HairKind::Short;
    float headScale = 1;   // 1 is already a big head
    float bodyWidth = 1;   // torso and hips width factor
    float bodyHeight = 1;   // torso length factor
    bool glasses = false;
};

// The looks a game gives its characters, read on first use from assets/looks/characters.json: each
// named look is a list of skins, and an overlay changes a few parts of any skin (a cap for guards).
// Skin `index` of `look`: it wraps into range, or stays on the last skin when the look clamps. A
// look nobody knows draws the file's fallback look; a missing or bad file draws the plain character.
CharacterLook lookSkin(std::string_view look, int index);
// How many skins `look` has (the fallback's count for a look nobody knows; 0 without looks).
int lookSkinCount(std::string_view look);
// `look` with the overlay of that name applied (unchanged for an overlay nobody knows).
CharacterLook withOverlay(CharacterLook look, std::string_view overlay);
// Replaces the looks with those of `file`; on a fault, names the file and the place and keeps none.
Result<void> loadLooks(const std::filesystem::path& file);
namespace detail {
inline std::uint64_t looksRead = 0;   // loadLooks counts; read by every character drawn
}
// Changes whenever the looks are read again: what was resolved from them is then out of date.
inline std::uint64_t looksVersion() { return detail::looksRead; }

// Joints of the skeleton. Limbs hang along -y at rest; rotations are local to the parent.
enum class Joint : std::uint8_t {
    Hips,
    Spine,
    Neck,
    ShoulderL,
    ElbowL,
    ShoulderR,
    ElbowR,
    HipL,
    KneeL,
    HipR,
    KneeR,
    Count
};
inline constexpr int kJointCount = static_cast<int>(Joint::Count);

struct CharacterPose {
    Quat root = platform::identityQuat();   // whole body, turned about the feet (the fall of "Death")
    Vec3 hipsOffset{0, 0, 0};   // from the standing hips position
    std::array<Quat, kJointCount> joints;
    CharacterPose() { joints.fill(platform::identityQuat()); }
    Quat& operator[](Joint j) { return joints[static_cast<int>(j)]; }
    const Quat& operator[](Joint j) const { return joints[static_cast<int>(j)]; }
};

// The pose of a named animation state `time` seconds after it was entered.
// Looping: Running, Walking, Idle, Normal, Yes, No, Winner, Looser, Victory. "Death" falls and stays
// down; "Sitting" sits on a chair seat about 0.46 above the feet. Any other name poses as "Idle".
CharacterPose pose(std::string_view state, float time);
// Whether `state` is one of the names above.
bool isKnownState(std::string_view state);
// The names above.
const std::vector<std::string>& animationStates();

// A drawn piece of a character: a unit shape placed in character space (feet at the origin, facing +z).
enum class PartShape : std::uint8_t { Box, Sphere, Cylinder };
struct CharacterPart {
    PartShape shape = PartShape::Box;   // unit box -0.5..0.5, sphere of radius 0.5, cylinder r 0.5 h 1
    Mat4 transform{1.0f};
    Color color{};
};

// a * b for a `b` whose last row is (0, 0, 0, 1), as every part's transform is: the full product's
// sums in the same order, less the terms that multiply b's zeros (a crowd has some 24,000 parts).
inline Mat4 multiplyAffine(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 3; ++c) r[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2];
    r[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
    return r;
}

inline constexpr int kMaxCharacterParts = 40;
struct CharacterParts {
    std::array<CharacterPart, kMaxCharacterParts> parts;
    int count = 0;
    void add(PartShape shape, const Mat4& transform, Color color) {
        if (count < kMaxCharacterParts) parts[count++] = {shape, transform, color};
    }
};

// The parts of `look` in `pose`. With `holdsBanner` the hands reach for the banner's poles (a two-bone
// reach per arm, overriding the arms of the pose) and the banner is among the parts.
void buildCharacter(const CharacterLook& look, const CharacterPose& pose, bool holdsBanner, CharacterParts& out);

// Two-bone reach: where the elbow goes so that a limb of lengths `upper` and `lower` rooted at
// `shoulder` ends as close to `target` as it can, bending toward `pole`.
Vec3 solveTwoBoneElbow(Vec3 shoulder, Vec3 target, float upper, float lower, Vec3 pole);

// A character described by its look and state, for code that lays characters out itself (the
// scenery's people); characterRig turns it into what the renderer draws.
struct CharacterDraw {
    Mat4 model{1.0f};   // character space to world
    CharacterLook look;
    std::string state = "Idle";   // animation state name
    float stateTime = 0;   // seconds since the state was entered
    float dissolve = 0;   // the skin's "_DissolveValue"
    bool holdsBanner = false;   // the reach is enabled and the banner shown
    bool blobShadow = true;
};

}   // namespace characters
