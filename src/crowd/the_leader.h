// src/crowd/the_leader.h - a leader character: a player leader walking with the group, or an
// opponent of a rival group. Wears one of several skins, chases one target, dies with an effect,
// a death pose and a dissolve, and can sit down on the office chair.
#pragma once
#include <cstdint>
#include <string>

#include "characters/character_renderer.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace crowd {

class TheLeader final : public platform::Behaviour {
public:
    // What every frame's update reads comes first, together, so that a crowd of thousands reads a
    // few cache lines a leader (the private part of it is declared here for that reason too).
    int skinID = 0;   // the worn skin; a player's follows the stored choice
    bool isOpponent = false;
    bool isPodiumSpeaker = false;   // an opponent that never moves
    bool isGaurd = false;   // wears the soldier cap
    bool canHoldBanner = false;
    float chaseSpeed = 0;   // the prefabs set it
    bool hasKilled = false;
    bool hasKilledOpponent = false;
    bool canChase = false;
    bool canDissolve = false;
    bool isSeated = false;   // sits in the office: out of every fight

private:
    bool ikEnabled_ = false;
    bool turning_ = false;   // a chase turn is still under way
    bool dissolveSettled_ = false;   // the dissolve has come as close to 1 as it can: nothing to write
    bool standsOnSlot_ = false;   // see standingHolder_
    bool wornCap_ = false;   // the cap and skin last put on the character
    bool everStarted_ = false;
    bool skinFound_ = false;   // its character's renderer, and so skinCount_, is known
    int wornSkin_ = -1;   // -1: none yet
    mutable int skinCount_ = 0;   // the found renderer's
    std::uint32_t listIndex_ = ~0u;   // in its world's leader list; ~0: not in it
    float turnElapsed_ = 0;   // of the turn under way (see turnFrom_)
    // Standing on its target (an object that is no leader) in the same holder: the holder's
    // descendantsVersion() then, which moves on with any placement change below it (the leader's,
    // its target's, either leaving). While it has not moved, the chase has nothing to do.
    platform::Ref<platform::SceneObject> standingHolder_;
    std::uint64_t standingVersion_ = 0;
    platform::ObjectId standingTarget_{};

public:
    platform::Ref<platform::Transform> opponentToAttack;
    platform::Ref<platform::Transform> playerToAttack;
    platform::Ref<platform::Transform> toObject;
    // The character under allSkins: its skin index is the worn skin.
    mutable platform::Ref<characters::CharacterRenderer> skinnedMeshRenderer;
    platform::Ref<platform::SceneObject> explodeFx;   // inactive child until the death
    platform::Ref<platform::SceneObject> soliderCap;
    platform::Ref<platform::IkReach> ikSolver;   // keeps the hands on the banner; only switched on/off
    platform::Ref<platform::SceneObject> banner;
    platform::Ref<platform::Transform> allSkins;   // holds the character that wears the skin skinID
    platform::Ref<platform::Animator> myAnimator;
    template <class V> void fields(V& v) {
        v("skinID", skinID);
        v("isOpponent", isOpponent);
        v("isPodiumSpeaker", isPodiumSpeaker);
        v("isGaurd", isGaurd);
        v("canHoldBanner", canHoldBanner);
        v("chaseSpeed", chaseSpeed);
        v("explodeFx", explodeFx);
        v("soliderCap", soliderCap);
        v("ikSolver", ikSolver);
        v("banner", banner);
        v("allSkins", allSkins);
        v("myAnimator", myAnimator);
    }
    template <class V> static void operations(V& v) {
        v("killSelfNow", &TheLeader::killSelfNow);
        v("killedByOpponent", &TheLeader::killedByOpponent);
        v("playAnimation", &TheLeader::playAnimation);
    }

    void swapSkin(bool isRandom);
    void setUpSkin();
    void killedByOpponent();
    void killSelfNow();
    void startChasing();
    void setOpponentToAttack(platform::Transform& opponent);
    void setPlayerToAttack(platform::Transform& player);
    bool checkIsChasing() const { return canChase; }
    bool checkIsOpponent() const { return isOpponent; }
    void playAnimation(std::string animationName);
    void sitOnChair();

    // The stored skin choice as every leader shows it: an index outside the skin list reads as 0.
    int effectiveStoredSkin() const;
    int skinCount() const;   // the skins the leader's character has (0 without one)
    // The worn skin's "_DissolveValue": 0 whole, toward 1 gone.
    float dissolveValue() const;
    bool holdsBanner() const;

    // A chase's turn, 0.2 s toward the target, begun anew every frame over the one under way: each
    // starts from where the one before it has turned the leader by then, so it swings round quickly.
    static constexpr float kTurnSeconds = 0.2f;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(platform::Collider& other) override;

    // The leaders' frame, after every behaviour's own: skin, chase and turn, dissolve, for each live
    // leader of the world from one dense list. A leader standing on its slot, wearing its skin and
    // not dissolving reads its own first lines and its holder's version, and writes nothing.
    static void updateLeaders(platform::World& world);
    static void forgetLeaders(platform::World& world);

private:
    bool standsStill(int storedSkin) const;
    void frameUpdate(int storedSkin, bool looksChanged);
    void chase();
    void turnToward(platform::Vec3 point);
    void continueTurn();
    void joinList();
    void leaveList();
    void wearSkin(characters::CharacterRenderer* renderer, bool isRandom);
    static int storedSkinOf(int skinCount);
    void releaseExplodeFx();
    characters::CharacterRenderer* skinRenderer() const;
    // The turn under way, in world rotations; read only while turning.
    platform::Quat turnFrom_ = platform::identityQuat(), turnTo_ = platform::identityQuat();
};

}   // namespace crowd
