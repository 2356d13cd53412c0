// src/crowd/crowd_formation.h - on the group object: fan crowds the group runs into become new
// leaders where they stood; every crowd touched is removed.
#pragma once
#include "movement/player_movement.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace crowd {

class CrowdFormation : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> leaderTemplate;   // a player leader to clone
    platform::Ref<platform::Transform> leadersHolder;   // the all-characters holder
    template <class V> void fields(V& v) {
        v("leaderTemplate", leaderTemplate);
        v("leadersHolder", leadersHolder);
    }
    std::string sceneProblem() const {
        return leaderTemplate ? "" : "field 'leaderTemplate': must name the player leader to clone";
    }

    // A new leader at `pos`, identity rotation, under the holder, walking in step with the others.
    platform::SceneObject& addCrowdToTeam(platform::Vec3 pos);

    void start() override { playerMovement_ = object().getComponent<movement::PlayerMovement>(); }
    void onTriggerEnter(platform::Collider& other) override;

private:
    platform::Ref<movement::PlayerMovement> playerMovement_;
};

}   // namespace crowd
