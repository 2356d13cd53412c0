// src/platform/core/math.cpp - the shared vector and rotation rules.
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Vec3 normalizedOrZero(Vec3 v) {
    float len = glm::length(v);
    return len > kUnitVectorMinLength ? v / len : Vec3(0);
}

Vec3 lerpClamped(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float lerpClamped(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalizedOrZero(forward);
    if (f == Vec3(0)) return identityQuat();
    // The same unit-vector rule as everywhere: a cross product too short to have a direction
    // means forward is parallel to up, and world +x stands in for the right axis.
    Vec3 right = normalizedOrZero(glm::cross(up, f));
    if (right == Vec3(0)) right = kRight;
    Vec3 u = glm::cross(f, right);
    Quat q = glm::quat_cast(glm::mat3(right, u, f));
    q = glm::normalize(q);
    return q.w < 0 ? -q : q;
}

float rotationAngle(Quat a, Quat b) {
    float d = glm::dot(a, b);
    // The near-equal test uses d itself, not |d|, exactly as the rule states.
    if (d > 0.999999f) return 0;
    return 2.0f * acosOf(std::min(std::fabs(d), 1.0f)) * kDegreesPerRadian;
}

Quat normalizedRotation(Quat q) {
    const float lengthSquared = glm::dot(q, q);
    return std::abs(lengthSquared - 1) <= 8 * std::numeric_limits<float>::epsilon() ? q : glm::normalize(q);
}

Quat slerpClamped(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (glm::dot(a, b) < 0) b = -b;
    Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    float len = std::sqrt(glm::dot(q, q));
    return len > 0 ? Quat(q.w / len, q.x / len, q.y / len, q.z / len) : identityQuat();
}

Quat sphericalLerp(Quat from, Quat to, float t) {
    float cosTheta = glm::dot(from, to);
    if (cosTheta < 0) {
        to = -to;
        cosTheta = -cosTheta;
    }
    if (cosTheta > 1 - std::numeric_limits<float>::epsilon())
        return Quat(glm::mix(from.w, to.w, t), glm::mix(from.x, to.x, t), glm::mix(from.y, to.y, t),
                    glm::mix(from.z, to.z, t));
    const float angle = acosOf(cosTheta);
    return (sinOf((1 - t) * angle) * from + sinOf(t * angle) * to) / sinOf(angle);
}

Quat fromEulerDegrees(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat qx = angleAxis(r.x, kRight), qy = angleAxis(r.y, kUp), qz = angleAxis(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 toEulerDegrees(Quat q) {
    // Inverse of fromEulerDegrees (y * x * z order).
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = asinOf(sx), y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = atan2Of(m[2][0], m[2][2]);
        z = atan2Of(m[0][1], m[1][1]);
    } else {
        y = atan2Of(-m[0][2], m[0][0]);
        z = 0;
    }
    return glm::degrees(Vec3(x, y, z));
}

}   // namespace platform
