// src/platform/physics/shapes.cpp - exact gap tests between boxes, spheres and capsules.
#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {
namespace {

// Decides whether two placed shapes lie within a given gap and works out their axis-aligned
// bounds. withinGap puts the pair in a fixed order of kinds, then reduces a sphere to its centre
// and a capsule to its inner segment, so such pairs become a squared distance compared with the
// radii plus the gap. Against a box, the point or segment is first carried into the box's frame;
// two boxes go through separating axes instead. computeBounds fills lo and hi, which the gap tests
// do not read.
float pointSegmentDistanceSquared(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A zero-length segment would divide by zero, so t stays 0 and the distance is measured to a.
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    Vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

Vec3 segmentEnd(const WorldShape& s, float sign) { return s.center + s.axis[1] * (s.halfSegment * sign); }

// A point or segment expressed in a box's own frame (origin at its centre, its axes as x, y, z).
Vec3 toBoxFrame(const WorldShape& box, Vec3 p) {
    // The axes are orthonormal, so three dot products undo the rotation and leave distances
    // unchanged.
    Vec3 d = p - box.center;
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

float pointBoxDistanceSquared(Vec3 local, Vec3 half) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        // Within the slab the excess is not positive and adds nothing, so a point inside the box
        // scores 0, not a depth. With half extents of 1, the point (4, 5, 0) gives 3 * 3 + 4 * 4 =
        // 25.
        float excess = std::abs(local[i]) - half[i];
        if (excess > 0) sum += excess * excess;
    }
    return sum;
}

// Separating-axis test of two boxes, each grown by `gap`.
bool boxesWithinGap(const WorldShape& a, const WorldShape& b, float gap) {
    Vec3 t = b.center - a.center;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            // The small addition absorbs rounding when edges are nearly parallel; it can only
            // enlarge the projected extents, so it leans toward reporting contact.
            absR[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    Vec3 tl{glm::dot(t, a.axis[0]), glm::dot(t, a.axis[1]), glm::dot(t, a.axis[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
        if (std::abs(tl[i]) > a.half[i] + rb + gap) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
        float d = tl[0] * r[0][j] + tl[1] * r[1][j] + tl[2] * r[2][j];
        if (std::abs(d) > ra + b.half[j] + gap) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cross-product axis has length sin(angle); the gap scales with it.
            Vec3 axis = glm::cross(a.axis[i], b.axis[j]);
            float len = glm::length(axis);
            if (len < 1e-4f) continue;   // parallel edges: the face axes decide
            // The components of the cross product are entries of r, so the radii and d need no new
            // dot products. All three carry the factor len, because the axis is not normalised.
            float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
            float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
            float d = tl[i2] * r[i1][j] - tl[i1] * r[i2][j];
            if (std::abs(d) > ra + rb + gap * len) return false;
        }
    }
    return true;
}

}   // namespace

void computeBounds(WorldShape& s) {
    Vec3 ext;
    switch (s.kind) {
        case Kind::sphere:
            ext = Vec3(s.radius);
            break;
        case Kind::capsule:
            // Bounds of the segment widened by the radius: an upright capsule with halfSegment 1
            // and radius 0.5 gets (0.5, 1.5, 0.5).
            ext = glm::abs(s.axis[1]) * s.halfSegment + Vec3(s.radius);
            break;
        case Kind::box:
            ext = glm::abs(s.axis[0]) * s.half[0] + glm::abs(s.axis[1]) * s.half[1] + glm::abs(s.axis[2]) * s.half[2];
            break;
    }
    s.lo = s.center - ext;
    s.hi = s.center + ext;
}

float segmentSegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f) return glm::dot(r, r);
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s = 0 is taken and t follows from
            // it.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Pulling t back to an end makes the earlier s stale, so s is projected again for that
            // end point.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    Vec3 d = (p0 + d1 * s) - (q0 + d2 * t);
    return glm::dot(d, d);
}

// The squared distance from a point moving along the segment to the box is convex and piecewise
// quadratic in the segment parameter; its pieces break where the point crosses a face plane.
// Minimising each piece exactly gives the exact distance.
float segmentBoxDistanceSquared(Vec3 p0, Vec3 p1, Vec3 half) {
    Vec3 d = p1 - p0;
    // Two ends plus at most two face crossings on each of three axes fill no more than 8 slots.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) continue;
        for (float face : {-half[i], half[i]}) {
            float t = (face - p0[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    std::sort(cuts, cuts + n);
    float best = pointBoxDistanceSquared(p0, half);
    for (int k = 0; k + 1 < n; ++k) {
        float t0 = cuts[k], t1 = cuts[k + 1];
        // Passing through an edge or corner gives equal cuts and so an empty piece.
        if (t1 - t0 <= 0) continue;
        // The midpoint picks the faces, since the ends of a piece may lie right on a plane.
        Vec3 mid = p0 + d * ((t0 + t1) * 0.5f);
        // On this piece each axis is below, inside or above the slab: sum of (p_i(t) - face_i)^2.
        float num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            float face;
            if (mid[i] > half[i])
                face = half[i];
            else if (mid[i] < -half[i])
                face = -half[i];
            else
                continue;
            num += d[i] * (p0[i] - face);
            den += d[i] * d[i];
        }
        // Root of the derivative num + t * den, held inside the piece. A den of 0 means the
        // distance is constant here, so t0 serves as well as any other value.
        float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
        best = std::min(best, pointBoxDistanceSquared(p0 + d * t, half));
    }
    return std::min(best, pointBoxDistanceSquared(p1, half));
}

bool withinGap(const WorldShape& a, const WorldShape& b, float gap) {
    // Swaps at most once and leaves six pairs to handle; this depends on the order of the Kind
    // enumerators.
    if (a.kind > b.kind) return withinGap(b, a, gap);   // order: box, sphere, capsule
    auto within = [gap](float distanceSquared, float radii) {
        // A negative gap can make reach negative, and squaring would hide that: radii 0.5 with gap
        // -0.6 must fail even at distance 0.
        float reach = radii + gap;
        return reach >= 0 && distanceSquared <= reach * reach;
    };
    switch (a.kind) {
        case Kind::box:
            switch (b.kind) {
                case Kind::box:
                    return boxesWithinGap(a, b, gap);
                case Kind::sphere:
                    return within(pointBoxDistanceSquared(toBoxFrame(a, b.center), a.half), b.radius);
                case Kind::capsule:
                    return within(segmentBoxDistanceSquared(toBoxFrame(a, segmentEnd(b, -1)),
                                                            toBoxFrame(a, segmentEnd(b, 1)), a.half),
                                  b.radius);
            }
            break;
        case Kind::sphere:
            if (b.kind == Kind::sphere) {
                Vec3 d = a.center - b.center;
                return within(glm::dot(d, d), a.radius + b.radius);
            }
            return within(pointSegmentDistanceSquared(a.center, segmentEnd(b, -1), segmentEnd(b, 1)),
                          a.radius + b.radius);
        case Kind::capsule:
            return within(
                segmentSegmentDistanceSquared(segmentEnd(a, -1), segmentEnd(a, 1), segmentEnd(b, -1), segmentEnd(b, 1)),
                a.radius + b.radius);
    }
    return false;
}

}   // namespace platform::physics_detail
