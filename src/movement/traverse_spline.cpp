// src/movement/traverse_spline.cpp
#include "movement/traverse_spline.h"

#include "platform/core/time.h"
#include "platform/engine.h"

namespace movement {

using namespace platform;

void TraverseSpline::awake() {
    SceneObject& self = object();
    if (self.childCount() > 0 && self.child(0).childCount() > 0)
        playerCharacter = self.child(0).child(0).getComponent<Rigidbody>();
    currentSplinePoint = 0;
    atTheLastSplinePoint = false;
}

void TraverseSpline::start() {
    if (NothingToTraverse()) return;
    placeAt(currentSplinePoint);
}

void TraverseSpline::placeAt(int index) {
    const road::SplinePoint& p = road->splinePoints[index];
    transform().setPosition(p.position);
    transform().setRotation(p.rotation);
}

bool TraverseSpline::wallAhead() const {
    if (!playerCharacter) return false;
    auto hit = playerCharacter->sweepTest(transform().forward(), 5);
    return hit && hit->collider->object().compareTag("walls") &&
           hit->distance < sweepDist + traversalSpeed * Time::deltaTime;
}

void TraverseSpline::update() {
    heldByWall_ = false;
    if (NothingToTraverse() || atTheLastSplinePoint || traversalSpeed == 0) return;
    const std::vector<road::SplinePoint>& points = road->splinePoints;
    // A single point is a road with nowhere to go: reading the next point would run off the list.
    if (points.size() < 2) return;
    heldByWall_ = wallAhead();
    if (heldByWall_) return;

    const int c = currentSplinePoint;
    const float d = glm::distance(points[c].position, points[c + 1].position);
    // A segment of no length is crossed at once, whatever the frame's duration (0 / 0 otherwise).
    if (d == 0)
        lerpPecent = 1;
    else
        lerpPecent += traversalSpeed * Time::deltaTime / d;

    transform().setPosition(lerpClamped(points[c].position, points[c + 1].position, lerpPecent));
    transform().setRotation(slerpClamped(points[c].rotation, points[c + 1].rotation, lerpPecent));
    if (lerpPecent >= 1) UpdateTarget();
}

void TraverseSpline::UpdateTarget() {
    ++currentSplinePoint;
    lerpPecent = 0;   // what the frame's step had left beyond the segment's end is dropped
    if (currentSplinePoint >= static_cast<int>(road->splinePoints.size()) - 1) {
        Finish();
        return;
    }
    placeAt(currentSplinePoint);
}

void TraverseSpline::Finish() {
    atTheLastSplinePoint = true;
    OnFinish.invoke();
}

}   // namespace movement
