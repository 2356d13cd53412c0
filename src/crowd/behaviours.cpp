// src/crowd/behaviours.cpp
#include "crowd/behaviours.h"

#include "crowd/crowd_formation.h"
#include "crowd/group_count_labels.h"
#include "crowd/hazards.h"
#include "crowd/opponent_range.h"
#include "crowd/player_fight_system.h"
#include "crowd/skin_choice.h"
#include "crowd/the_crowd.h"
#include "crowd/the_leader.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"

namespace crowd {

// Ties the crowd module to the engine: a frame system that advances a world's started leaders in
// one pass, and a list of behaviour types registered under text names.
void registerBehaviours() {
    // The two functions belong together: updateLeaders finds its list by the World's address, and
    // forgetLeaders erases that entry, so a later world at the same address does not inherit old
    // leader pointers.
    platform::Engine::addFrameSystem({&TheLeader::updateLeaders, &TheLeader::forgetLeaders});
    using platform::Registry;
    Registry::registerType<CrowdFormation>("CrowdFormation");
    Registry::registerType<GroupCountLabels>("GroupCountLabels");
    Registry::registerType<KillerObstacle>("KillerObstacle");
    Registry::registerType<Murderer>("Murderer");
    Registry::registerType<Walls>("Walls");
    Registry::registerType<OpponentRange>("OpponentRange");
    Registry::registerType<PlayerFightSystem>("PlayerFightSystem");
    Registry::registerType<OpponentPodium>("OpponentPodium");
    Registry::registerType<CharacterSelectUiButton>("CharacterSelectUiButton");
    Registry::registerType<UILeaderSkinSwap>("UILeaderSkinSwap");
    Registry::registerType<SkinChoicePanel>("SkinChoicePanel");
    Registry::registerType<TheCrowd>("TheCrowd");
    Registry::registerType<TheLeader>("TheLeader");
}

}   // namespace crowd
