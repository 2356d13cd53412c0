// src/crowd/player_fight_system.cpp
#include "crowd/player_fight_system.h"

#include <algorithm>
#include <vector>

#include "crowd/the_leader.h"
#include "platform/core/time.h"
#include "shell/audio_manager.h"
#include "shell/core_loop_ui.h"

namespace crowd {

using namespace platform;

// Starts a fight when the player's group touches a rival range, pairs leaders from both sides, and
// watches for the last player leader to go. The range is marked before the pairing, so touching it
// again does nothing. OpponentPodium works apart from this: the first touch by a player leader
// starts its dissolve and its timed removal.
void PlayerFightSystem::onTriggerEnter(Collider& other) {
    OpponentRange* range = other.object().getComponent<OpponentRange>();
    if (!range || range->checkIfStartedChasing()) return;
    range->playerIsInRange();
    shell::AudioManager::playEffect(fightSound);
    sendWaveToCompete(*range);
}

void PlayerFightSystem::sendWaveToCompete(OpponentRange& range) {
    // Counted before the loop, since pairing shrinks the holder: five players against three
    // opponents make three pairs and two stay.
    const int players = allCharacters->childCount();
    const int opponents = range.checkSize();
    // Each pairing takes the holder's first leader away, so the next one is at index 0 again.
    for (int pair = 0, pairs = std::min(players, opponents); pair < pairs; ++pair) matchLeadersToFight(range, 0);
}

void PlayerFightSystem::matchLeadersToFight(OpponentRange& range, int playerIndex) {
    SceneObject& playerObject = allCharacters->child(playerIndex);
    TheLeader& player = *playerObject.getComponent<TheLeader>();
    // sendOneLeader lowers currentlySent, and giveTheLeaderAPlayerOpponent reads the child at that
    // index, so this call must come first. Three opponents go out as 2, 1, 0.
    Transform& opponent = range.sendOneLeader();
    player.setOpponentToAttack(opponent);
    range.giveTheLeaderAPlayerOpponent(playerObject);
    player.startChasing();
    playerObject.detach();
}

Sequence PlayerFightSystem::delayedCheckTotalLeaders() {
    std::vector<TheLeader*> leaders;
    for (;;) {
        co_await waitSeconds(0.1f);
        leaders.clear();
        World::current().findAll(leaders);
        // hasKilled is not tested, so a fallen leader holds off the loss until its object is
        // destroyed.
        const bool anyPlayer = std::any_of(leaders.begin(), leaders.end(), [](TheLeader* l) { return !l->isOpponent; });
        if (!anyPlayer) shell::CoreLoopUi::instance->onLoosingGame();
    }
}

void OpponentPodium::onTriggerEnter(Collider& other) {
    TheLeader* leader = other.object().getComponent<TheLeader>();
    if (!leader || leader->checkIsOpponent() || hasAttacked) return;
    hasAttacked = true;
    canDissolve = true;
    World::current().destroy(object(), 2);
}

void OpponentPodium::update() {
    if (!canDissolve) return;
    // The second material reads the first one's fresh value: it runs one step ahead.
    const float factor = 2 * Time::deltaTime;
    render::Material& first = meshRenderer->material(0);
    first.setFloat(render::kDissolveProperty, lerpClamped(first.getFloat(render::kDissolveProperty), 1.0f, factor));
    const float firstNow = first.getFloat(render::kDissolveProperty);
    // With a deltaTime of 0.02 the factor is 0.04: from 0, the first goes to 0.04 and the second
    // to 0.04 + 0.96 * 0.04 = 0.0784.
    meshRenderer->material(1).setFloat(render::kDissolveProperty, lerpClamped(firstNow, 1.0f, factor));
}

float OpponentPodium::dissolveValue(int material) const {
    return meshRenderer->material(material).getFloat(render::kDissolveProperty);
}

}   // namespace crowd
