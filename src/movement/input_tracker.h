// src/movement/input_tracker.h - a drag turned into a value between -1 and 1, measured from where
// the drag, or its latest change of direction, began.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class InputTracker : public platform::Behaviour {
public:
    enum class MoveDir : int { still = 0, left = 1, right = 2 };

    // The normalised drag of the latest frame. Class-wide: it outlives scene loads.
    static inline platform::ClassWide<float> normalisedDrag{0};

    float inputAccArea = 0.5f;   // fraction of the screen width over which normalisedDrag grows from 0 to +-1
    float deadZone = 0;   // kept for the scene; nothing reads it
    template <class V> void fields(V& v) {
        v("inputAccArea", inputAccArea);
        v("deadZone", deadZone);
    }

    // Direction queries; they read the pointer at the moment they are asked.
    bool movingRight() const;
    bool movingLeft() const;
    bool wasMovingRight() const { return moveDir_ == MoveDir::right; }
    bool wasMovingLeft() const { return moveDir_ == MoveDir::left; }
    bool ApprovedInputR() const;
    bool ApprovedInputL() const;

    float inputAccHalfArea() const { return inputAccHalfArea_; }
    MoveDir moveDir() const { return moveDir_; }

    bool runsFirst() const override { return true; }
    void awake() override;
    void update() override;

private:
    void reset(MoveDir dir);
    static float pointerX();

    MoveDir moveDir_ = MoveDir::still;
    float screenWidth_ = 0;
    float inputAccHalfArea_ = 0;
    float inputOriginRef_ = 0;
    float lastPos_ = 0;
    float treshold_ = 0;
};

}   // namespace movement
