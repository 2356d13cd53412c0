// src/crowd/the_leader.cpp
#include "crowd/the_leader.h"

#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/tween/tween.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"
#include "shell/shop.h"

namespace crowd {

using namespace platform;

namespace {
// Every player leader asks every frame, and the choice changes only when the player picks a skin:
// the value read is kept until the store's next committed write.
int storedSkin() {
    static std::uint64_t readAt = 0;   // no store has revision 0
    static int stored = 0;
    const ProgressStore& store = Engine::current().store();
    if (store.revision() != readAt) {
        stored = store.getInt(shell::keys::kLeader);
        readAt = store.revision();
    }
    return stored;
}
}   // namespace

int TheLeader::effectiveStoredSkin() const { return storedSkinOf(skinCount()); }

int TheLeader::storedSkinOf(int count) {
    // An older or damaged store may hold an index this leader has no skin for: show skin 0 then,
    // without writing it back.
    const int stored = storedSkin();
    return stored >= 0 && stored < count ? stored : 0;
}

render::CharacterRenderer* TheLeader::skinRenderer() const {
    // Components are only ever appended to an object: the renderer found stays the one while it
    // lives, and its look (so its number of skins) is the prefab's.
    if (!skinnedMeshRenderer && allSkins) {
        skinnedMeshRenderer = allSkins->getComponentInChildren<render::CharacterRenderer>();
        skinCount_ = skinnedMeshRenderer ? skinnedMeshRenderer->skinCount() : 0;
    }
    return skinnedMeshRenderer.get();
}

int TheLeader::skinCount() const { return skinRenderer() ? skinCount_ : 0; }

float TheLeader::dissolveValue() const { return skinnedMeshRenderer ? skinnedMeshRenderer->dissolve() : 0; }

bool TheLeader::holdsBanner() const {
    const bool ik = ikSolver ? ikSolver->enabled() : ikEnabled_;
    return ik && banner && banner->activeSelf();
}

void TheLeader::awake() {
    // The authored look (skin, cap, banner) is set up once when the leader comes to life; a
    // player leader shows the stored choice from its very first frame.
    if (!isOpponent) skinID = effectiveStoredSkin();
    setUpSkin();
}

void TheLeader::swapSkin(bool isRandom) { wearSkin(skinRenderer(), isRandom); }

void TheLeader::wearSkin(render::CharacterRenderer* renderer, bool isRandom) {
    const int count = renderer ? skinCount_ : 0;
    if (isRandom) {
        const int stored = storedSkinOf(count);
        if (skinID == stored) {
            for (int draw = 0; draw < count; ++draw) {
                const int candidate = Random::rangeInt(count);
                if (candidate != stored) skinID = candidate;
            }
        }
    }
    if (count == 0) return;
    // The skin is an index on the one character: written only when it changes.
    const int worn = skinID >= 0 && skinID < count ? skinID : 0;
    if (renderer->skin != worn) renderer->setSkin(worn);
    if (renderer->soldierCap != isGaurd) renderer->setSoldierCap(isGaurd);
    if (!isOpponent) shell::shop::dress(*renderer, shell::shop::Wearer::Leaders);   // what the shop sold
}

void TheLeader::setUpSkin() {
    swapSkin(false);
    if (soliderCap) soliderCap->setActive(isGaurd);
    if (banner) banner->setActive(canHoldBanner);
    if (ikSolver) ikSolver->setEnabled(canHoldBanner);
    ikEnabled_ = canHoldBanner;
}

void TheLeader::update() {
    // 1. Skin: a player's follows the stored choice from the next frame on; an opponent avoids it.
    render::CharacterRenderer* renderer = skinRenderer();
    if (!isOpponent) skinID = storedSkinOf(renderer ? skinCount_ : 0);
    wearSkin(renderer, isOpponent);
    // 2. Chase.
    if (canChase && !isPodiumSpeaker) {
        toObject = isOpponent ? playerToAttack : opponentToAttack;
        Transform* to = toObject.get();
        if (const TheLeader* target = to ? to->getComponent<TheLeader>() : nullptr; target && target->isSeated) {
            canChase = false;   // its player sat down in the office: it stands where it is
            toObject = nullptr;
            to = nullptr;
        }
        if (to) {
            const Vec3 target = to->position();
            // Standing on its target in the same holder it is where the target is, to the bit.
            const Vec3 local = object().localPosition(), targetLocal = to->localPosition();
            const bool onTarget = to->parent() == object().parent() && sameBits(local, targetLocal);
            const Vec3 here = onTarget ? target : object().position();
            const Vec3 toTarget = target - here;
            const float step = chaseSpeed * Time::deltaTime;
            const float distance = glm::length(toTarget);
            const bool arrives = distance <= step || distance == 0;
            const Vec3 next = arrives ? target : here + toTarget / distance * step;
            // Arrived in the target's own holder, it takes the target's place there exactly: a leader
            // standing on its slot then writes nothing, where the round trip through the world
            // would move it by a last bit every frame.
            if (arrives && to->parent() == object().parent())
                object().setLocalPosition(to->localPosition());
            else
                object().setPosition(next);
            // A new 0.2 s turn every frame, overlapping the ones still running: each starts from
            // where the older ones have already turned it, so the leader swings round quickly.
            tween::chaseTurn(object(), {target.x, next.y, target.z}, 0.2f, chasePlace_);
        }
    }
    // 3. Dissolve, on this leader's own copy of the skin material.
    if (canDissolve && renderer) {
        float& dissolve = renderer->dissolve();
        dissolve = lerpClamped(dissolve, 1.0f, Time::deltaTime);
    }
}

void TheLeader::setOpponentToAttack(Transform& opponent) {
    if (!opponentToAttack) opponentToAttack = &opponent;
}

void TheLeader::setPlayerToAttack(Transform& player) {
    if (!playerToAttack) playerToAttack = &player;
}

void TheLeader::onTriggerEnter(Collider& other) {
    // Only an opponent decides a meeting, and only with the player leader it was sent at.
    if (!isOpponent || !playerToAttack || hasKilledOpponent || hasKilled) return;
    TheLeader* leader = other.object().getComponent<TheLeader>();
    if (!leader || &leader->object() != playerToAttack.get()) return;
    hasKilledOpponent = true;
    leader->killedByOpponent();
    killedByOpponent();
}

void TheLeader::releaseExplodeFx() {
    if (!explodeFx) return;
    explodeFx->detach();
    explodeFx->setActive(true);
    World::current().destroy(*explodeFx, 2);
}

void TheLeader::killedByOpponent() {
    if (hasKilled) return;
    canChase = false;
    hasKilled = true;
    object().detach();   // leaves its holder at once: the holder's count drops this frame
    if (ikSolver) ikSolver->setEnabled(false);
    ikEnabled_ = false;
    if (banner) banner->setActive(false);
    canDissolve = true;
    releaseExplodeFx();
    myAnimator->play("Death");
    // Still a leader for its last second: it counts in the census and keeps dissolving.
    World::current().destroy(object(), 1);
    shell::HapticManager::instance->playTheSoftHaptics();
}

void TheLeader::killSelfNow() {
    if (hasKilled) return;
    hasKilled = true;
    releaseExplodeFx();
    World::current().destroy(object());
}

void TheLeader::startChasing() {
    canChase = true;
    if (!isPodiumSpeaker) myAnimator->play("Running");
}

void TheLeader::playAnimation(std::string animationName) { myAnimator->play(animationName); }

void TheLeader::sitOnChair() {
    // Seated is out of every fight: it chases no one, and its rival no longer comes for it.
    isSeated = true;
    canChase = false;
    myAnimator->play("Sitting");
    if (ikSolver) ikSolver->setEnabled(false);
    ikEnabled_ = false;
    if (banner) banner->setActive(false);
}

}   // namespace crowd
