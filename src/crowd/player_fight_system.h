// src/crowd/player_fight_system.h - on the player's group: pairs leaders with a rival group's when
// the group enters its range, and loses the level once no player leader is left.
#pragma once
#include "crowd/opponent_range.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/services/sound_source.h"

namespace crowd {

class PlayerFightSystem : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> allCharacters;   // the player's all-characters holder
    platform::SoundClipRef fightSound{"fight"};   // a fight starting
    template <class V> void fields(V& v) {
        v("allCharacters", allCharacters);
        v("fightSound", fightSound);
    }
    std::string sceneProblem() const { return leaderHolderProblem(allCharacters, "allCharacters"); }

    // min(player leaders, opponents) pairs, each sent running at the other.
    void sendWaveToCompete(OpponentRange& range);
    void matchLeadersToFight(OpponentRange& range, int playerIndex);
    // The census: every 0.1 s, the loss entry when no player leader is left on an active object.
    platform::Sequence delayedCheckTotalLeaders();

    void start() override { startSequence(delayedCheckTotalLeaders()); }
    void onTriggerEnter(platform::Collider& other) override;
};

// A stage prop that dissolves away when a player leader touches it.
class OpponentPodium : public platform::Behaviour {
public:
    platform::Ref<platform::render::MeshRenderer> meshRenderer;   // two dissolving materials
    template <class V> void fields(V& v) { v("meshRenderer", meshRenderer); }

    bool hasAttacked = false;
    bool canDissolve = false;
    // "_DissolveValue" of the renderer's own copies of materials 0 and 1.
    float dissolveValue(int material) const;

    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
};

}   // namespace crowd
