// src/crowd/the_crowd.cpp
#include "crowd/the_crowd.h"

#include "crowd/the_leader.h"

namespace crowd {

using namespace platform;

void TheCrowd::awake() {
    // Keep one character model: the last one the scene left active (model 0 if none is).
    for (int i = 0; i < CharacterssHolder->childCount(); ++i)
        if (CharacterssHolder->child(i).activeSelf()) currentCharacter = i;
    showAndHide();
    for (int i = 0; i < CharacterssHolder->childCount(); ++i)
        if (i != currentCharacter) World::current().destroy(CharacterssHolder->child(i));
}

void TheCrowd::showAndHide() {
    for (SceneObject* model : CharacterssHolder->children()) model->setActive(false);
    if (currentCharacter < CharacterssHolder->childCount()) CharacterssHolder->child(currentCharacter).setActive(true);
}

void TheCrowd::setupNow() {
    const int kind = isFan ? 0 : 1;
    // Controllers of models removed at set-up may be listed too: only live ones are told.
    for (const Ref<Animator>& animator : allAnimator)
        if (animator) animator->play(isFan ? "Yes" : "No");
    if (emojis.size() >= 2) {
        emojis[0]->setActive(isFan);
        emojis[1]->setActive(!isFan);
    }
    if (spriteRenderer && allColors.size() >= 2) spriteRenderer->setColor(allColors[std::size_t(kind)]);
}

void TheCrowd::OnJoiningTheLeader() {
    joinedLeader = true;
    if (collectedSFX) {
        collectedSFX->detach();
        collectedSFX->setActive(true);
    }
}

void TheCrowd::onTriggerEnter(Collider& other) {
    if (isFan || killedPlayerLader) return;
    TheLeader* leader = other.object().getComponent<TheLeader>();
    if (!leader) return;
    killedPlayerLader = true;
    leader->killedByOpponent();
}

}   // namespace crowd
