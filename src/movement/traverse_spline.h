// src/movement/traverse_spline.h - carries the meter runner along the stored road, point by point,
// halting short of walls ahead, and tells everyone once the road's end is reached.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/event.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "road/mesh_data_holder.h"

namespace movement {

// On the traversal object. Its first child carries the SideMover; that child's first child is the
// character with the rigid body the wall test sweeps.
class TraverseSpline : public platform::Behaviour {
public:
    // Raised once per traversal object, in the frame it reaches the last spline point.
    static inline platform::ClassWide<platform::Event<>> OnFinish;

    platform::Ref<road::MeshDataHolder> road;
    float traversalSpeed = 6;   // world units per second along the road; 0 holds the runner
    float sweepDist = 1;   // a wall closer than this plus the frame's step stops the runner

    platform::Ref<platform::Rigidbody> playerCharacter;   // found when created
    int currentSplinePoint = 0;
    float lerpPecent = 0;   // 0 at the current segment's start, 1 at its end
    bool atTheLastSplinePoint = false;

    template <class V> void fields(V& v) {
        v("road", road);
        v("traversalSpeed", traversalSpeed);
        v("sweepDist", sweepDist);
    }

    bool NothingToTraverse() const { return !road || road->splinePoints.empty(); }
    // True while a wall ahead holds the runner (the last step was refused), for the effects that show it.
    bool isHeldByWall() const { return heldByWall_; }

    void awake() override;
    void start() override;   // places the object at the road's start
    void update() override;   // one step along the current segment

private:
    bool heldByWall_ = false;
    bool wallAhead() const;
    void UpdateTarget();
    void Finish();
    void placeAt(int index);
};

}   // namespace movement
