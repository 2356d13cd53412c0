// src/platform/core/math.h - vector and rotation types, and the few exact rules every subsystem shares.
#pragma once
#include <cmath>
#define GLM_FORCE_XYZW_ONLY
#include <cstdint>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;   // stored x, y, z, w; glm's constructor takes (w, x, y, z)
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// World axes: +x right, +y up, +z forward.
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Vectors shorter than this have the zero vector as their unit vector.
inline constexpr float kUnitVectorMinLength = 0.00001f;
// Degrees per radian, the exact factor the rotation angle uses.
inline constexpr float kDegreesPerRadian = 57.29578f;

inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

// Trigonometry and exponentials that agree in every build: the float functions of two C libraries
// (the native one, the page's) differ in the last bit, and a rotation read from a scene with them
// would too. Each is the double function rounded once to float, which both libraries give alike.
inline float sinOf(float x) { return float(std::sin(double(x))); }
inline float cosOf(float x) { return float(std::cos(double(x))); }
inline float tanOf(float x) { return float(std::tan(double(x))); }
inline float asinOf(float x) { return float(std::asin(double(x))); }
inline float acosOf(float x) { return float(std::acos(double(x))); }
inline float atanOf(float x) { return float(std::atan(double(x))); }
inline float atan2Of(float y, float x) { return float(std::atan2(double(y), double(x))); }
inline float expOf(float x) { return float(std::exp(double(x))); }
// A rotation of `radians` about the unit `axis`, as glm::angleAxis with the functions above.
inline Quat angleAxis(float radians, Vec3 axis) {
    const float s = sinOf(radians * 0.5f);
    return Quat(cosOf(radians * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}
// glm::slerp (the shorter way round) with the functions above.
Quat sphericalLerp(Quat from, Quat to, float t);

// The same value to the bit (0 and -0 differ, a NaN equals itself): what "nothing changed" means for
// a placement. Compared as words, inline: a large group asks thousands of times a frame.
inline bool sameBits(Vec3 a, Vec3 b) {
    std::uint32_t x[3], y[3];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}
inline bool sameBits(Quat a, Quat b) {
    std::uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1];
}

// Unit vector of v: v / |v| when |v| > 0.00001, otherwise the zero vector. No tolerance beyond that.
Vec3 normalizedOrZero(Vec3 v);
// a + (b - a) * t with t first clamped to 0..1.
Vec3 lerpClamped(Vec3 a, Vec3 b, float t);
float lerpClamped(float a, float b, float t);
// Rotation whose local forward (+z) is unit(forward) and whose local up leans toward `up`:
// right = unit(cross(up, f)), up' = cross(f, right). A zero forward gives identity; a forward
// parallel to `up` (right would be zero) keeps local right = world +x, a pure +-90 degree pitch
// for world up. The result is a unit quaternion with w >= 0, so equal inputs give equal bits.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// Angle in degrees between two rotations: 0 when their 4D dot product d exceeds 0.999999,
// otherwise 2 * acos(min(|d|, 1)) * 57.29578. Never negative; q and -q read as the same rotation.
float rotationAngle(Quat a, Quat b);
// Normalised linear interpolation of two rotations with t clamped to 0..1, along the shorter arc
// (b is negated when the dot product is negative). Not spherical: the traversal rules ask for the
// normalised linear form, and this is the one place that provides it.
Quat slerpClamped(Quat a, Quat b, float t);
// q scaled to unit length, or q as it is when it is unit already to float precision (|q|^2 within
// 8 epsilon of 1). Normalising a unit rotation again can flip its last bits back and forth, so a
// rotation written back unchanged would otherwise differ every frame.
Quat normalizedRotation(Quat q);
// Rotation from Euler angles in degrees, applied z, then x, then y (the scene files' convention).
Quat fromEulerDegrees(Vec3 degrees);
Vec3 toEulerDegrees(Quat q);

}   // namespace platform
