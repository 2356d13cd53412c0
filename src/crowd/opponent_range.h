// src/crowd/opponent_range.h - the trigger volume in front of a rival group: entering it starts the
// fight, once.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace crowd {

// "" when `holder` is set and every child it holds now is a leader, else what is wrong with the
// field `field` (a fight pairs the holder's children as leaders).
std::string leaderHolderProblem(const platform::Ref<platform::Transform>& holder, const char* field);

class OpponentRange : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> allCharacters;   // the rival group's holder
    template <class V> void fields(V& v) { v("allCharacters", allCharacters); }
    std::string sceneProblem() const { return leaderHolderProblem(allCharacters, "allCharacters"); }

    void playerIsInRange() { isPlayerClose = true; }
    bool checkIfStartedChasing() const { return isPlayerClose; }
    int checkSize() const { return allCharacters->childCount(); }
    // The next opponent to send, counted from the end of the holder.
    platform::Transform& sendOneLeader();
    // The opponent just sent runs at `playerLeader`.
    void giveTheLeaderAPlayerOpponent(platform::Transform& playerLeader);

    bool isPlayerClose = false;
    int currentlySent = 0;

    void start() override { currentlySent = checkSize(); }
};

}   // namespace crowd
