// src/endings/the_ending_stair.h - the stair at the end of a meter road: steps that set the reward
// multiplier when reached, and threshold zones that end the run as a win.
#pragma once
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace endings {

// One step. Reached (a solid contact with the runner), it takes its reached material, throws its
// confetti and sets the multiplier to its amount: the last step reached counts.
class TheEndingStair : public platform::Behaviour {
public:
    int amount = 1;   // the multiplier written on the step
    platform::Ref<platform::SceneObject> stepLabel;   // carries the step's world text
    platform::Ref<platform::SceneObject> meshRend;   // carries the step's mesh renderer
    std::string collectedColor;   // the material of a reached step
    std::vector<platform::Ref<platform::SceneObject>> allFormations;   // one is switched on at random
    std::vector<platform::Ref<platform::SceneObject>> allConfettis;   // inactive until reached
    bool hasActivated = false;
    template <class V> void fields(V& v) {
        v("amount", amount);
        v("stepLabel", stepLabel);
        v("meshRend", meshRend);
        v("collectedColor", collectedColor);
        v("allFormations", allFormations);
        v("allConfettis", allConfettis);
    }

    std::string labelText() const { return std::string("X").append(std::to_string(amount)); }
    void start() override;
    void onCollisionEnter(platform::Collision& collision) override;
};

// A trigger zone on the stair: the first zone entered whose threshold is at least the runner's
// meter value wins the level.
class EndOfStair : public platform::Behaviour {
public:
    float amount = 100;
    bool hasChecked = false;
    template <class V> void fields(V& v) { v("amount", amount); }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace endings
