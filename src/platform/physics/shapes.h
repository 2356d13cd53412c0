// src/platform/physics/shapes.h - collider shapes in world space and the exact "are they within
// this gap" tests the contact finder uses. Internal to the physics layer.
#pragma once
#include <cstdint>

#include "platform/core/math.h"

namespace platform::physics_detail {

enum class Kind : std::uint8_t { box, sphere, capsule };

// A shape placed in the world. Box: centre, unit axes, half extents. Sphere: centre and radius.
// Capsule: centre, unit axis (axis[1]), radius and half the length of its inner segment.
struct WorldShape {
    Kind kind = Kind::sphere;
    Vec3 center{0};
    Vec3 axis[3] = {kRight, kUp, kForward};
    // A shape is one kind for good: a box's half extents share their place with the radius and
    // half segment of a sphere or capsule.
    union {
        Vec3 half{0};   // box half extents
        struct {
            float radius;   // sphere, capsule
            float halfSegment;
        };
    };
    Vec3 lo{0}, hi{0};   // axis-aligned bounds
};

void computeBounds(WorldShape& s);
// True when the gap between the shapes is at most `gap` (overlapping shapes have a negative gap).
bool withinGap(const WorldShape& a, const WorldShape& b, float gap);

// Exposed for tests.
float segmentBoxDistanceSquared(Vec3 p0, Vec3 p1, Vec3 halfExtents);   // segment in the box's frame
float segmentSegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);

}   // namespace platform::physics_detail
