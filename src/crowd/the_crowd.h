// src/crowd/the_crowd.h - a crowd of bystanders on the road: fans join the group as a new leader,
// non-fans cost it one.
#pragma once
#include <vector>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace crowd {

class TheCrowd : public platform::Behaviour {
public:
    bool isFan = true;
    platform::Ref<platform::Transform> CharacterssHolder;   // alternative character models; one survives
    std::vector<platform::Ref<platform::Animator>> allAnimator;
    std::vector<platform::Ref<platform::SceneObject>> emojis;   // 0 over a fan crowd, 1 over a non-fan
    platform::Ref<platform::SceneObject> collectedSFX;   // the join effect, a child until used
    platform::Ref<platform::render::SpriteRenderer> spriteRenderer;   // the coloured marker on the road
    std::vector<platform::Color> allColors;   // 0 tints a fan marker, 1 a non-fan
    template <class V> void fields(V& v) {
        v("isFan", isFan);
        v("CharacterssHolder", CharacterssHolder);
        v("allAnimator", allAnimator);
        v("emojis", emojis);
        v("collectedSFX", collectedSFX);
        v("spriteRenderer", spriteRenderer);
        v("allColors", allColors);
    }

    void setupNow();
    void showAndHide();
    void OnJoiningTheLeader();
    bool checkIfAlreadyWithALeader() const { return joinedLeader; }
    bool checkIfIsFan() const { return isFan; }

    int currentCharacter = 0;
    bool joinedLeader = false;
    bool killedPlayerLader = false;

    void awake() override;
    void start() override { setupNow(); }
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace crowd
