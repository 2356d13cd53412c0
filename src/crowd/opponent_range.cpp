// src/crowd/opponent_range.cpp
#include "crowd/opponent_range.h"

#include <algorithm>

#include "crowd/the_leader.h"

namespace crowd {

using namespace platform;

Transform& OpponentRange::sendOneLeader() {
    // Hazards and non-fans may have taken rival leaders since the count was taken: never name a
    // child that is no longer there.
    currentlySent = std::min(currentlySent, checkSize());
    --currentlySent;
    return allCharacters->child(currentlySent);
}

void OpponentRange::giveTheLeaderAPlayerOpponent(Transform& playerLeader) {
    TheLeader& opponent = *allCharacters->child(currentlySent).getComponent<TheLeader>();
    opponent.setPlayerToAttack(playerLeader);
    opponent.startChasing();
}

}   // namespace crowd
