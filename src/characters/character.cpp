// src/characters/character.cpp - the character's skeleton, animation clips and banner reach.
#include "characters/character.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace characters {

using namespace platform;
namespace {

// Turns a state name and a time into joint rotations, and those, with a look, into a flat list of
// boxes, spheres and cylinders. pose() picks one of the pose functions, which work from the time
// alone, so no playback state is kept and equal times give equal poses. buildCharacter() then
// chains frames from the root through hips and spine to head and limbs, each built on its
// parent's, and appends scaled parts to the caller's list. With a banner the pose's arm joints go
// unused: the grips are fixed first and solveTwoBoneElbow() finds the elbows.
constexpr float kPi = 3.14159265f;

// Skeleton measures, character space, feet at y = 0.
constexpr float kFootHeight = 0.08f;
constexpr float kLowerLeg = 0.34f;
constexpr float kUpperLeg = 0.34f;
// The height that puts the soles of straight legs exactly at y = 0 when hipsOffset is zero. A
// change to a leg or foot measure carries through here to the standing height and to the sitting
// offset.
constexpr float kHipJointY = kFootHeight + kLowerLeg + kUpperLeg;   // 0.76
constexpr float kHipJointX = 0.11f;
constexpr float kWaistAboveHips = 0.08f;   // spine pivot over the hip joints
constexpr float kTorsoLength = 0.46f;
constexpr float kShoulderX = 0.29f;
constexpr float kShoulderDown = 0.05f;   // below the torso's top
constexpr float kUpperArm = 0.27f;
constexpr float kLowerArm = 0.25f;
constexpr float kHeadRadius = 0.29f;

Color rgb(float r, float g, float b) { return {r, g, b, 1}; }
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// A positive turn about the right axis carries up toward forward, so a limb hanging down goes
// backward. The signs in the helpers below follow from that: the shin folds back, the forearm
// folds forward.
Quat rx(float degrees) { return glm::angleAxis(glm::radians(degrees), kRight); }
Quat ry(float degrees) { return glm::angleAxis(glm::radians(degrees), kUp); }
Quat rz(float degrees) { return glm::angleAxis(glm::radians(degrees), kForward); }

// Limbs hang down; these read as what the body does. Right is +x, the character faces +z.
Quat swingForward(float degrees) { return rx(-degrees); }
Quat bendKnee(float degrees) { return rx(degrees); }
Quat bendElbow(float degrees) { return rx(-degrees); }
Quat leanForward(float degrees) { return rx(degrees); }
Quat raiseSidewaysRight(float degrees) { return rz(degrees); }
Quat raiseSidewaysLeft(float degrees) { return rz(-degrees); }

// `phase` is a fraction of a period, not an angle: 0.25 turns the sine into a cosine.
float wave(float time, float period, float phase = 0) { return std::sin(2 * kPi * (time / period + phase)); }

// Legs and arms of a gait: `swing` degrees of leg swing, knees and elbows, arms opposite to legs.
void gait(CharacterPose& p, float time, float period, float legSwing, float kneeBend, float armSwing, float elbowBend,
          float bob) {
    float s = wave(time, period);
    // A quarter period ahead of `s`, so it is positive while the left leg moves forward and
    // negative while the right one does. That sign decides which knee gets the large bend.
    float c = wave(time, period, 0.25f);
    p[Joint::HipL] = swingForward(legSwing * s);
    p[Joint::HipR] = swingForward(-legSwing * s);
    // The knee bends most while its leg swings forward through the middle.
    p[Joint::KneeL] = bendKnee(kneeBend * 0.15f + kneeBend * std::max(0.0f, c));
    // With kneeBend 75, as in a run, each knee goes from 11.25 degrees while its leg pushes back
    // to 86.25 as it passes through the middle.
    p[Joint::KneeR] = bendKnee(kneeBend * 0.15f + kneeBend * std::max(0.0f, -c));
    // The right-hand factor of a quaternion product acts first: the arm is held 7 degrees off the
    // body, then swung.
    p[Joint::ShoulderL] = swingForward(-armSwing * s) * raiseSidewaysLeft(7);
    p[Joint::ShoulderR] = swingForward(armSwing * s) * raiseSidewaysRight(7);
    p[Joint::ElbowL] = bendElbow(elbowBend);
    p[Joint::ElbowR] = bendElbow(elbowBend);
    // Two steps a period: the body rises twice.
    p.hipsOffset.y = bob * std::fabs(s) - bob * 0.5f;
    // Turns the hips toward the leading leg, in proportion to the stride: up to 6 degrees at a
    // swing of 45, 3.2 at 24.
    p[Joint::Hips] = ry(6 * s * legSwing / 45);
}

CharacterPose idlePose(float t) {
    CharacterPose p;
    float b = wave(t, 3.2f);
    p[Joint::Spine] = leanForward(1.5f * b);
    // The neck is carried by the spine, so the opposite lean cancels the breathing and keeps the
    // head level. The slow look from side to side takes two breaths.
    p[Joint::Neck] = leanForward(-1.5f * b) * ry(6 * wave(t, 6.4f));
    p[Joint::ShoulderL] = raiseSidewaysLeft(6 + 2 * b) * swingForward(3);
    p[Joint::ShoulderR] = raiseSidewaysRight(6 + 2 * b) * swingForward(3);
    p[Joint::ElbowL] = bendElbow(10);
    p[Joint::ElbowR] = bendElbow(10);
    // Stays between 0 and -0.012, so breathing never lifts the body above its standing height.
    p.hipsOffset.y = -0.006f * (b + 1);
    return p;
}

CharacterPose walkingPose(float t) {
    CharacterPose p;
    gait(p, t, 1.0f, 24, 30, 22, 18, 0.025f);
    p[Joint::Spine] = leanForward(3);
    return p;
}

CharacterPose runningPose(float t) {
    CharacterPose p;
    gait(p, t, 0.62f, 45, 75, 55, 85, 0.06f);
    // The spine sits on the turned hips, so -8 degrees against their 6 leaves the chest 2 degrees
    // the other way, as in a natural run. The period has to equal the one given to gait(), or the
    // twist drifts out of step with the legs.
    p[Joint::Spine] = leanForward(12) * ry(-8 * wave(t, 0.62f));
    p[Joint::Neck] = leanForward(-8);
    return p;
}

CharacterPose normalPose(float t) {   // a steady jog
    CharacterPose p;
    gait(p, t, 0.72f, 34, 55, 40, 70, 0.045f);
    p[Joint::Spine] = leanForward(7) * ry(-5 * wave(t, 0.72f));
    p[Joint::Neck] = leanForward(-4);
    return p;
}

CharacterPose winnerPose(float t) {   // a bouncing, chest-out run
    CharacterPose p;
    gait(p, t, 0.56f, 48, 80, 70, 95, 0.10f);
    p[Joint::Spine] = leanForward(-4) * ry(-10 * wave(t, 0.56f));
    p[Joint::Neck] = leanForward(-10);
    return p;
}

CharacterPose looserPose(float t) {   // a slow, slumped shuffle
    CharacterPose p;
    gait(p, t, 1.35f, 14, 18, 6, 5, 0.015f);
    p[Joint::Spine] = leanForward(24);
    p[Joint::Neck] = leanForward(22) * ry(5 * wave(t, 2.7f));
    // Adds to the shoulders gait() has just set. gait() assigns the legs, arms, hips and the
    // height offset outright, so adjustments like these have to come after the call.
    p[Joint::ShoulderL] = p[Joint::ShoulderL] * swingForward(14);
    p[Joint::ShoulderR] = p[Joint::ShoulderR] * swingForward(14);
    p.hipsOffset.y -= 0.04f;
    return p;
}

CharacterPose victoryPose(float t) {   // jumping with both arms up, waving
    CharacterPose p;
    float period = 0.8f;
    float phase = std::fmod(t, period) / period;
    float jump = std::sin(phase * kPi);   // 0 at the ground, 1 at the top
    // Zero once jump reaches 0.4, so the legs are folded only near the ground. The hips go from
    // -0.10 at the landing through 0.088 at jump 0.4 to 0.22 at the top.
    float crouch = std::max(0.0f, 1 - jump * 2.5f);   // knees bend around the landing
    p.hipsOffset.y = 0.22f * jump - 0.10f * crouch;
    float waveArms = 12 * wave(t, period / 2);
    // The opposite signs make both arms sway the same way: at waveArms = 12 the left is raised 162
    // degrees and the right 138, so they tilt together instead of opening and closing.
    p[Joint::ShoulderL] = raiseSidewaysLeft(150 + waveArms);
    p[Joint::ShoulderR] = raiseSidewaysRight(150 - waveArms);
    p[Joint::ElbowL] = bendElbow(15);
    p[Joint::ElbowR] = bendElbow(15);
    p[Joint::HipL] = swingForward(35 * crouch) * raiseSidewaysLeft(6);
    p[Joint::HipR] = swingForward(35 * crouch) * raiseSidewaysRight(6);
    p[Joint::KneeL] = bendKnee(70 * crouch + 10 * jump);
    p[Joint::KneeR] = bendKnee(70 * crouch + 10 * jump);
    p[Joint::Neck] = leanForward(-15);
    return p;
}

CharacterPose yesPose(float t) {   // cheering: bouncing, fists pumping, nodding
    CharacterPose p;
    float period = 0.7f;
    float s = wave(t, period);
    // The absolute value of the same sine as `s`, giving two bounces for each pump of the arms.
    // The knees are bent 20 degrees at the low point and straight at the high one.
    float bounce = std::fabs(std::sin(t / period * kPi * 2));
    p.hipsOffset.y = 0.05f * bounce - 0.03f;
    p[Joint::KneeL] = bendKnee(20 * (1 - bounce));
    p[Joint::KneeR] = bendKnee(20 * (1 - bounce));
    p[Joint::HipL] = swingForward(10 * (1 - bounce));
    p[Joint::HipR] = swingForward(10 * (1 - bounce));
    p[Joint::ShoulderL] = raiseSidewaysLeft(130 + 30 * s);
    p[Joint::ShoulderR] = raiseSidewaysRight(130 - 30 * s);
    // Each elbow straightens as its arm goes up. At s = 1 the left arm is at 160 degrees with the
    // elbow at 10, while the right is at 100 with the elbow at 60.
    p[Joint::ElbowL] = bendElbow(35 - 25 * s);
    p[Joint::ElbowR] = bendElbow(35 + 25 * s);
    p[Joint::Neck] = leanForward(14 * wave(t, period / 2));
    return p;
}

CharacterPose noPose(float t) {   // shaking the head, hands held out low, swaying
    CharacterPose p;
    float shake = wave(t, 0.55f);
    p[Joint::Neck] = ry(28 * shake);
    // The chest turns against the head. Since it carries the neck, the head's net turn is about 22
    // degrees rather than 28.
    p[Joint::Spine] = ry(-6 * shake) * leanForward(-4);
    p[Joint::ShoulderL] = raiseSidewaysLeft(28) * swingForward(25);
    p[Joint::ShoulderR] = raiseSidewaysRight(28) * swingForward(25);
    p[Joint::ElbowL] = bendElbow(70);
    p[Joint::ElbowR] = bendElbow(70);
    return p;
}

CharacterPose sittingPose(float t) {
    CharacterPose p;
    constexpr float seatHeight = 0.46f;
    // Lowers the hip joints from 0.76 to 0.46, the height of the seat. The character's origin
    // therefore stays at floor level, not on the seat.
    p.hipsOffset = {0, seatHeight - kHipJointY, 0};
    p[Joint::HipL] = swingForward(88) * raiseSidewaysLeft(4);
    p[Joint::HipR] = swingForward(88) * raiseSidewaysRight(4);
    // Undoes the thigh's 88 degrees, so the shin hangs almost straight down from a nearly level
    // thigh.
    p[Joint::KneeL] = bendKnee(88);
    p[Joint::KneeR] = bendKnee(88);
    float b = wave(t, 3.5f);
    p[Joint::Spine] = leanForward(-4 + 1.5f * b);
    p[Joint::Neck] = leanForward(3) * ry(10 * wave(t, 7));
    p[Joint::ShoulderL] = swingForward(35) * raiseSidewaysLeft(8);
    p[Joint::ShoulderR] = swingForward(35) * raiseSidewaysRight(8);
    p[Joint::ElbowL] = bendElbow(45);
    p[Joint::ElbowR] = bendElbow(45);
    return p;
}

CharacterPose deathPose(float t) {   // falls backward in half a second and stays down
    CharacterPose p;
    constexpr float fallTime = 0.5f;
    // Held at 1 after the fall, which is what keeps the body down however long the state lasts.
    // Halfway, at 0.25 s, k is 0.5 and fall 0.25, so the body has tipped only 22.5 degrees.
    float k = std::clamp(t / fallTime, 0.0f, 1.0f);
    float fall = k * k;   // accelerating, like a real fall
    // A damped rocking of under 4 degrees after the impact. The sine starts from zero at fallTime,
    // so the angle has no jump there.
    float settle = t > fallTime ? std::exp(-(t - fallTime) * 8) * std::sin((t - fallTime) * 25) : 0;
    float angle = -90 * fall + 4 * settle;
    p.root = rx(angle);   // buildCharacter lifts a body lying down by its thickness
    // The offset is applied inside the root's turned frame, so once the body lies down it slides
    // along the body toward the feet and does not press it into the ground.
    p.hipsOffset.y = -0.10f * fall;
    p[Joint::ShoulderL] = raiseSidewaysLeft(20 + 60 * k);
    p[Joint::ShoulderR] = raiseSidewaysRight(20 + 60 * k);
    p[Joint::ElbowL] = bendElbow(20 * k);
    p[Joint::ElbowR] = bendElbow(20 * k);
    p[Joint::KneeL] = bendKnee(25 * k);
    p[Joint::KneeR] = bendKnee(10 * k);
    p[Joint::HipL] = swingForward(20 * k);
    p[Joint::Neck] = ry(25 * k) * leanForward(-10 * k);
    return p;
}

// Starts a new frame at a point already in character space, unlike the overload below, which moves
// within an existing frame.
Mat4 translate(Vec3 v) { return glm::translate(Mat4(1.0f), v); }
// A frame moved, turned or stretched in its own axes: m * translate(v), m * rotate(q), m * scale(v),
// without the full products (the same sums, less the terms that multiply zeros).
Mat4 translate(const Mat4& m, Vec3 v) { return glm::translate(m, v); }
Mat4 rotate(const Mat4& m, Quat q) { return multiplyAffine(m, glm::mat4_cast(q)); }
// Applied last, and only to the matrix handed to a part. A child joint built on a scaled frame
// would inherit the stretch, so joint frames stay unscaled.
Mat4 scale(const Mat4& m, Vec3 v) { return glm::scale(m, v); }

// Rotation turning direction a into direction b (both unit).
Quat rotationBetween(Vec3 a, Vec3 b) {
    // The cosine of the angle between the two. The two extremes are handled apart: near 1 there is
    // nothing to turn, near -1 the cross product vanishes and no longer gives an axis.
    float d = glm::dot(a, b);
    if (d > 0.99999f) return identityQuat();
    if (d < -0.99999f) {
        // For opposite directions any axis perpendicular to `a` will do. kRight gives one unless
        // `a` itself lies along it, and then kUp does.
        Vec3 axis = glm::cross(kRight, a);
        if (glm::length(axis) < 1e-4f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 axis = glm::cross(a, b);
    // Normalizing (1 + cos, cross product) gives the half-angle quaternion without trigonometry.
    // For a right angle it is (1, axis) / sqrt(2), which is cos 45 and sin 45. A zero vector as
    // input yields the identity.
    Quat q(1 + d, axis.x, axis.y, axis.z);
    return glm::normalize(q);
}

// A limb piece of `length` hanging from the joint frame `joint` along its -y, `w` thick.
Mat4 limbBox(const Mat4& joint, float length, Vec3 size) {
    // Centred halfway down, so the box spans from the joint to the limb's end. Callers may pass a
    // size.y longer than `length`: an extra 0.04 reaches 0.02 past both ends and closes the gap at
    // a bent joint.
    return scale(translate(joint, {0, -length * 0.5f, 0}), size);
}

// Hat measures are written in head radii and multiplied by `r` in add(), so a hat grows with the
// head. The head is 2 across in these units, so a width of 2.08 lies just outside it.
struct HatBuilder {
    CharacterParts& out;
    const CharacterLook& look;
    Mat4 head;   // head centre frame, radius scaled in
    float r;
    void add(PartShape s, Vec3 at, Vec3 size, Color c, Quat q = identityQuat()) {
        // Move, turn, then stretch: the size applies along the piece's own axes, so a tilted brim
        // is not skewed.
        out.add(s, scale(rotate(translate(head, at * r), q), size * r), c);
    }
};

void addHat(HatBuilder h) {
    const Color c = h.look.hatColor;
    switch (h.look.hat) {
        case HatKind::None:
            break;
        case HatKind::Cap:
            h.add(PartShape::Sphere, {0, 0.28f, -0.02f}, {2.08f, 1.35f, 2.08f}, c);
            h.add(PartShape::Box, {0, 0.38f, 0.82f}, {1.2f, 0.10f, 0.75f}, shade(c, 0.85f), rx(-8));
            h.add(PartShape::Sphere, {0, 0.98f, 0}, {0.22f, 0.16f, 0.22f}, h.look.accent);
            break;
        case HatKind::SoldierCap:
            h.add(PartShape::Cylinder, {0, 0.62f, -0.02f}, {1.95f, 0.65f, 1.95f}, c);
            h.add(PartShape::Cylinder, {0, 0.98f, -0.02f}, {2.15f, 0.14f, 2.15f}, shade(c, 0.9f));
            h.add(PartShape::Box, {0, 0.38f, 0.82f}, {1.3f, 0.10f, 0.7f}, rgb(0.12f, 0.12f, 0.12f), rx(-12));
            h.add(PartShape::Box, {0, 0.68f, 0.98f}, {0.32f, 0.32f, 0.08f}, h.look.accent);
            break;
        case HatKind::Crown: {
            Color gold = h.look.hatColor;
            h.add(PartShape::Cylinder, {0, 0.98f, 0}, {1.25f, 0.40f, 1.25f}, gold);
            for (int i = 0; i < 5; ++i) {
                float a = 2 * kPi * i / 5;
                // Five points 72 degrees apart, the first at the front. The ry() of the same angle
                // turns each outward, and the two 45 degree tilts stand the box on a corner.
                Vec3 at{0.55f * std::sin(a), 1.30f, 0.55f * std::cos(a)};
                h.add(PartShape::Box, at, {0.22f, 0.38f, 0.22f}, gold, ry(glm::degrees(a)) * rz(45) * rx(45));
            }
            h.add(PartShape::Sphere, {0, 1.0f, 0.64f}, {0.22f, 0.22f, 0.12f}, h.look.accent);
            break;
        }
        case HatKind::TopHat:
            h.add(PartShape::Cylinder, {0, 0.86f, 0}, {2.2f, 0.10f, 2.2f}, c);
            h.add(PartShape::Cylinder, {0, 1.36f, 0}, {1.35f, 1.0f, 1.35f}, c);
            // The band is 1.38 wide against the tube's 1.35, just enough to show around it.
            h.add(PartShape::Cylinder, {0, 1.0f, 0}, {1.38f, 0.18f, 1.38f}, h.look.accent);
            break;
        case HatKind::Beanie:
            h.add(PartShape::Sphere, {0, 0.30f, -0.03f}, {2.1f, 1.55f, 2.1f}, c);
            h.add(PartShape::Cylinder, {0, 0.42f, -0.03f}, {2.14f, 0.28f, 2.14f}, shade(c, 0.8f));
            h.add(PartShape::Sphere, {0, 1.10f, -0.05f}, {0.5f, 0.5f, 0.5f}, h.look.accent);
            break;
    }
}

}   // namespace

const std::vector<std::string>& animationStates() {
    // Built on first use and kept for the whole run, so the returned reference stays valid. The
    // spelling has to match the comparisons in pose(): a name added only here would play as idle.
    static const std::vector<std::string> names = {"Running", "Death",  "Sitting", "Yes",    "No",     "Idle",
                                                   "Walking", "Normal", "Winner",  "Looser", "Victory"};
    return names;
}

// An exact, case-sensitive match. pose() accepts unknown names without complaint, so this is the
// way to tell them from a real "Idle".
bool isKnownState(std::string_view s) {
    for (const std::string& n : animationStates())
        if (s == n) return true;
    return false;
}

CharacterPose pose(std::string_view state, float time) {
    // A negative, infinite or NaN time counts as 0, so no NaN gets into the joint rotations.
    float t = std::isfinite(time) ? std::max(time, 0.0f) : 0.0f;
    if (state == "Running") return runningPose(t);
    if (state == "Walking") return walkingPose(t);
    if (state == "Normal") return normalPose(t);
    if (state == "Winner") return winnerPose(t);
    if (state == "Looser") return looserPose(t);
    if (state == "Victory") return victoryPose(t);
    if (state == "Yes") return yesPose(t);
    if (state == "No") return noPose(t);
    if (state == "Sitting") return sittingPose(t);
    if (state == "Death") return deathPose(t);
    // Reached by "Idle" itself and by names that match none of the above.
    return idlePose(t);
}

// Finds the elbow from the triangle of upper arm, lower arm and reach, by the law of cosines.
// `pole` only says to which side the elbow bends; its length does not matter.
Vec3 solveTwoBoneElbow(Vec3 shoulder, Vec3 target, float upper, float lower, Vec3 pole) {
    Vec3 toTarget = target - shoulder;
    float dist = glm::length(toTarget);
    // With the target on the shoulder there is no direction to divide out, so the upper arm simply
    // points along the pole.
    if (dist < 1e-5f) return shoulder + normalizedOrZero(pole) * upper;
    Vec3 dir = toTarget / dist;
    // Keep the triangle solvable: a target out of reach straightens the arm toward it.
    float d = std::clamp(dist, std::fabs(upper - lower) + 1e-4f, upper + lower - 1e-4f);
    // The angle at the shoulder. For bones of 0.27 and 0.25 and a reach of 0.4, cosA is about
    // 0.789 and sinA 0.614: the elbow lies 0.213 along the reach and 0.166 to the side, which is
    // 0.25 from the target.
    float cosA = std::clamp((upper * upper + d * d - lower * lower) / (2 * upper * d), -1.0f, 1.0f);
    float sinA = std::sqrt(1 - cosA * cosA);
    // Keeps only the pole's part at right angles to the reach, since the elbow's sideways offset
    // must not change its distance along it. A pole parallel to the reach leaves nothing, hence
    // the substitute below.
    Vec3 bendDir = pole - dir * glm::dot(pole, dir);
    bendDir = normalizedOrZero(bendDir);
    if (bendDir == Vec3(0)) bendDir = normalizedOrZero(glm::cross(dir, kRight));
    return shoulder + dir * (upper * cosA) + bendDir * (upper * sinA);
}

namespace {

// The head, its eyes, cheeks, glasses and hair, and the hat over them.
void addFace(CharacterParts& out, const CharacterLook& look, const Mat4& head, float headR) {
    out.add(PartShape::Sphere, scale(head, Vec3(headR * 2)), look.skin);
    const Color eye = rgb(0.08f, 0.08f, 0.12f);
    for (float side : {-1.0f, 1.0f}) {
        out.add(PartShape::Sphere,
                scale(translate(head, Vec3{side * 0.36f, 0.10f, 0.88f} * headR),
                      {0.16f * headR, 0.24f * headR, 0.1f * headR}),
                eye);
        out.add(PartShape::Sphere,
                scale(translate(head, Vec3{side * 0.62f, -0.18f, 0.72f} * headR),
                      {0.22f * headR, 0.12f * headR, 0.08f * headR}),
                rgb(1.0f, 0.55f, 0.55f));
    }
    if (look.glasses) {
        for (float side : {-1.0f, 1.0f})
            out.add(PartShape::Cylinder,
                    scale(rotate(translate(head, Vec3{side * 0.36f, 0.10f, 0.93f} * headR), rx(90)),
                          {0.40f * headR, 0.05f * headR, 0.34f * headR}),
                    rgb(0.1f, 0.1f, 0.1f));
        out.add(PartShape::Box,
                scale(translate(head, Vec3{0, 0.14f, 0.97f} * headR), {0.36f * headR, 0.05f * headR, 0.05f * headR}),
                rgb(0.1f, 0.1f, 0.1f));
    }
    // The hair sphere is 2.12 radii wide and would poke through these close-fitting hats, the
    // widest dome being 2.1. The long hair at the back is drawn under any hat.
    bool hatCoversHair = look.hat == HatKind::Cap || look.hat == HatKind::Beanie || look.hat == HatKind::SoldierCap;
    if (look.hairKind != HairKind::None && !hatCoversHair)
        out.add(PartShape::Sphere,
                scale(translate(head, Vec3{0, 0.16f, -0.14f} * headR), Vec3{2.12f, 1.9f, 2.0f} * headR), look.hair);
    if (look.hairKind == HairKind::Long)
        out.add(
            PartShape::Box,
            scale(rotate(translate(head, Vec3{0, -0.55f, -0.55f} * headR), rx(-8)), Vec3{1.75f, 1.3f, 0.7f} * headR),
            look.hair);
    addHat({out, look, head, headR});
}

// Both legs from the hips down, each bent at its hip and knee by the pose.
void addLegs(CharacterParts& out, const CharacterLook& look, const CharacterPose& p, const Mat4& hips, float w) {
    for (int side = 0; side < 2; ++side) {
        float x = (side == 0 ? -kHipJointX : kHipJointX) * w;
        Joint hipJ = side == 0 ? Joint::HipL : Joint::HipR;
        Joint kneeJ = side == 0 ? Joint::KneeL : Joint::KneeR;
        // bodyWidth moves the legs apart but does not thicken them. The knee frame is built on the
        // turned hip, so a hip swing carries the shin and foot along.
        Mat4 hip = rotate(translate(hips, {x, 0, 0}), p[hipJ]);
        Mat4 knee = rotate(translate(hip, {0, -kUpperLeg, 0}), p[kneeJ]);
        Mat4 ankle = translate(knee, {0, -kLowerLeg, 0});
        out.add(PartShape::Box, limbBox(hip, kUpperLeg, {0.17f, kUpperLeg + 0.04f, 0.19f}), look.pants);
        out.add(PartShape::Box, limbBox(knee, kLowerLeg, {0.15f, kLowerLeg + 0.02f, 0.17f}), shade(look.pants, 0.92f));
        out.add(PartShape::Box, scale(translate(ankle, {0, -kFootHeight * 0.5f, 0.05f}), {0.16f, kFootHeight, 0.27f}),
                look.shoes);
    }
}

// Two poles rising from the hands and the cloth stretched between their tops.
void addBanner(CharacterParts& out, const CharacterLook& look, const Mat4& spine, const Vec3 (&grip)[2]) {
    const float poleLength = 0.95f;
    // A w of 0 transforms a direction, leaving out the spine's position, so the poles lean with
    // the body.
    Vec3 up = normalizedOrZero(Vec3(spine * glm::vec4(0, 1, 0, 0)));
    Quat upRot = rotationBetween(kUp, up);
    for (int side = 0; side < 2; ++side)
        out.add(
            PartShape::Cylinder,
            scale(rotate(translate(grip[side] + up * (poleLength * 0.5f - 0.1f)), upRot), {0.05f, poleLength, 0.05f}),
            rgb(0.55f, 0.38f, 0.22f));
    // A pole runs from 0.1 below the grip to 0.85 above it. The cloth's centre is 0.6 above the
    // grips, so its 0.42 of height spans 0.39 to 0.81, just under the tops.
    Vec3 mid = (grip[0] + grip[1]) * 0.5f + up * (poleLength - 0.35f);
    float width = glm::length(grip[1] - grip[0]) + 0.2f;
    out.add(PartShape::Box, scale(rotate(translate(mid), upRot), {width, 0.42f, 0.03f}), look.accent);
    // Slightly deeper than the cloth, 0.04 against 0.03, so the white stripe shows on both faces.
    out.add(PartShape::Box, scale(rotate(translate(mid + up * 0.13f), upRot), {width * 0.8f, 0.07f, 0.04f}),
            rgb(1, 1, 1));
}

}   // namespace

void buildCharacter(const CharacterLook& look, const CharacterPose& p, bool holdsBanner, CharacterParts& out) {
    out.count = 0;
    const float w = look.bodyWidth;
    // Only the torso follows bodyHeight. The leg measures are fixed, so a taller or shorter look
    // still has its feet on the ground.
    const float torsoLen = kTorsoLength * look.bodyHeight;
    const float headR = kHeadRadius * look.headScale;

    // The fall of "Death" turns the body about its feet; lying down it rests on its back's thickness.
    float tilt = glm::degrees(std::acos(std::clamp(glm::dot(p.root * kUp, kUp), -1.0f, 1.0f)));
    // The lift is 0 upright, 0.08 at 45 degrees and 0.16 from 90 on. Moving before turning keeps
    // the lift vertical and the pivot at the feet. The clamp above keeps rounding past 1 from
    // making acos return NaN.
    Mat4 root = rotate(translate({0, 0.16f * std::clamp(tilt / 90, 0.0f, 1.0f), 0}), p.root);

    Mat4 hips = rotate(translate(root, Vec3{0, kHipJointY, 0} + p.hipsOffset), p[Joint::Hips]);
    // The legs hang from `hips`, while the arms, head and banner hang from `spine`, so a lean
    // bends the body at the waist and leaves the legs alone.
    Mat4 spine = rotate(translate(hips, {0, kWaistAboveHips, 0}), p[Joint::Spine]);
    Mat4 neck = rotate(translate(spine, {0, torsoLen, 0}), p[Joint::Neck]);
    // The centre is 0.92 of a radius above the neck pivot, so the head sinks a little into the
    // torso and shows no gap when it nods.
    Mat4 head = translate(neck, {0, headR * 0.92f, 0.01f});

    // Body.
    out.add(PartShape::Box, scale(translate(hips, {0, 0.05f, 0}), {0.40f * w, 0.18f, 0.25f}), look.pants);
    out.add(PartShape::Box, scale(translate(spine, {0, torsoLen * 0.5f, 0}), {0.46f * w, torsoLen, 0.28f}), look.shirt);
    out.add(PartShape::Box, scale(translate(spine, {0, 0.01f, 0}), {0.47f * w, 0.05f, 0.29f}), look.accent);
    addFace(out, look, head, headR);

    addLegs(out, look, p, hips, w);

    // Arms: the pose's, or reaching for the banner's poles.
    const float bannerHalf = 0.30f;
    // Filled only while a banner is held, the same condition under which addBanner() reads it.
    Vec3 grip[2];
    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? -1.0f : 1.0f;
        Joint shoulderJ = side == 0 ? Joint::ShoulderL : Joint::ShoulderR;
        Joint elbowJ = side == 0 ? Joint::ElbowL : Joint::ElbowR;
        Mat4 shoulderBase = translate(spine, {sx * kShoulderX * w, torsoLen - kShoulderDown, 0});
        Mat4 upper, lowerFrame;
        if (holdsBanner) {
            // Hands on the poles in front of the chest, raised; the reach is solved in spine space.
            Vec3 shoulderPos = Vec3(shoulderBase[3]);
            // Both this and the shoulder are measured from the torso's top, so the 0.07 rise
            // between them is the same for any bodyHeight.
            grip[side] = Vec3(spine * glm::vec4(sx * bannerHalf, torsoLen + 0.02f, 0.34f, 1));
            Vec3 pole = Vec3(spine * glm::vec4(sx * 1.0f, -0.8f, -0.2f, 0));
            Vec3 elbow = solveTwoBoneElbow(shoulderPos, grip[side], kUpperArm, kLowerArm, pole);
            // Set one forearm from the elbow even if the grip is out of reach, so the arm is never
            // stretched; it then stops short of the pole.
            Vec3 hand = elbow + normalizedOrZero(grip[side] - elbow) * kLowerArm;
            // Limbs are drawn along their frame's -y, so each frame turns straight down onto its
            // bone. Both branches end with this convention, which lets the drawing below serve
            // either.
            upper = rotate(translate(shoulderPos), rotationBetween(-kUp, normalizedOrZero(elbow - shoulderPos)));
            lowerFrame = rotate(translate(elbow), rotationBetween(-kUp, normalizedOrZero(hand - elbow)));
        } else {
            upper = rotate(shoulderBase, p[shoulderJ]);
            lowerFrame = rotate(translate(upper, {0, -kUpperArm, 0}), p[elbowJ]);
        }
        out.add(PartShape::Box, limbBox(upper, kUpperArm, {0.13f, kUpperArm + 0.04f, 0.14f}), look.sleeves);
        out.add(PartShape::Box, limbBox(lowerFrame, kLowerArm, {0.11f, kLowerArm, 0.12f}), look.skin);
        out.add(PartShape::Sphere, scale(translate(lowerFrame, {0, -kLowerArm - 0.02f, 0}), Vec3(0.14f)), look.skin);
    }

    if (holdsBanner) addBanner(out, look, spine, grip);
}

}   // namespace characters
