// src/crowd/opponent_range.cpp
#include "crowd/opponent_range.h"

#include <algorithm>

#include "crowd/the_leader.h"
#include "platform/core/json_input.h"

namespace crowd {

using namespace platform;

std::string leaderHolderProblem(const Ref<Transform>& holder, const char* field) {
    const std::string named = std::string("field '") + field + "': ";
    if (!holder) return named + "must name the holder of the group's leaders";
    for (const SceneObject* child : holder->children())
        if (!child->getComponent<TheLeader>())
            return named + "'" + shownText(holder->name()) + "' holds '" + shownText(child->name()) +
                   "', which is not a leader (no TheLeader)";
    return "";
}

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
