// src/crowd/the_leader.cpp
#include "crowd/the_leader.h"

#include "characters/character_renderer.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/engine.h"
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

characters::CharacterRenderer* TheLeader::skinRenderer() const {
    // Components are only ever appended to an object: the renderer found stays the one while it
    // lives, and its look (so its number of skins) is the prefab's.
    if (!skinnedMeshRenderer && allSkins) {
        skinnedMeshRenderer = allSkins->getComponentInChildren<characters::CharacterRenderer>();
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

void TheLeader::wearSkin(characters::CharacterRenderer* renderer, bool isRandom) {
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
    // Its own writes are not counted as changes from outside (see frameUpdate).
    if (renderer->skin != worn) renderer->skin = worn;
    if (renderer->soldierCap != isGaurd) renderer->soldierCap = isGaurd;
    if (!isOpponent) shell::shop::dress(*renderer, shell::shop::Wearer::Leaders);   // what the shop sold
    wornSkin_ = skinID;
    wornCap_ = isGaurd;
}

void TheLeader::setUpSkin() {
    swapSkin(false);
    if (soliderCap) soliderCap->setActive(isGaurd);
    if (banner) banner->setActive(canHoldBanner);
    if (ikSolver) ikSolver->setEnabled(canHoldBanner);
    ikEnabled_ = canHoldBanner;
}

namespace {

// A turn between equal ends holds that rotation exactly: a slerp of a rotation with itself gives it
// back only up to its last bits.
Quat turnBetween(Quat from, Quat to, float eased) {
    return from == to ? from : glm::normalize(platform::sphericalLerp(from, to, eased));
}

// The live leaders of one world, in the order they came to life; a leader that leaves leaves a hole,
// closed before the next pass.
struct LeaderList {
    const World* world;
    std::vector<TheLeader*> members;
    bool holes = false;
    std::uint64_t lookWrites = 0;   // CharacterRenderer::lookWrites() at the last pass
    std::uint64_t shopWorn = 0;   // shell::shop::wornVersion() at the last pass
};
std::vector<LeaderList>& leaderLists() {
    static std::vector<LeaderList> lists;
    return lists;
}
LeaderList* listOf(const World& world) {
    for (LeaderList& list : leaderLists())
        if (list.world == &world) return &list;
    return nullptr;
}

}   // namespace

void TheLeader::start() { joinList(); }

void TheLeader::onEnable() {
    if (everStarted_) joinList();
}

void TheLeader::onDisable() { leaveList(); }

void TheLeader::joinList() {
    everStarted_ = true;
    if (listIndex_ != ~0u) return;
    LeaderList* list = listOf(object().world());
    if (!list) list = &leaderLists().emplace_back(LeaderList{&object().world(), {}, false, 0});
    listIndex_ = std::uint32_t(list->members.size());
    list->members.push_back(this);
}

void TheLeader::leaveList() {
    if (listIndex_ == ~0u) return;
    LeaderList& list = *listOf(object().world());
    list.members[listIndex_] = nullptr;
    list.holes = true;
    listIndex_ = ~0u;
}

void TheLeader::forgetLeaders(World& world) {
    std::erase_if(leaderLists(), [&](const LeaderList& list) { return list.world == &world; });
}

void TheLeader::updateLeaders(World& world) {
    LeaderList* list = listOf(world);
    if (!list) return;
    std::vector<TheLeader*>& members = list->members;
    if (list->holes) {
        std::erase(members, nullptr);
        for (std::size_t i = 0; i < members.size(); ++i) members[i]->listIndex_ = std::uint32_t(i);
        list->holes = false;
    }
    const int stored = storedSkin();
    // A skin or cap set on some character from outside, or a look bought or taken off in the
    // shop: every leader looks at its own again.
    const bool looksChanged =
        characters::CharacterRenderer::lookWrites() != list->lookWrites || shell::shop::wornVersion() != list->shopWorn;
    list->lookWrites = characters::CharacterRenderer::lookWrites();
    list->shopWorn = shell::shop::wornVersion();
    // Leaders that come to life during the pass wait for the next one; one that leaves leaves a hole.
    const std::size_t n = members.size();
    // Far enough ahead for a crowd that does not fit in the cache: a leader's frame reads its first
    // three lines.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const char* ahead = reinterpret_cast<const char*>(members[i + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        TheLeader* leader = members[i];
        if (leader && (looksChanged || !leader->standsStill(stored))) leader->frameUpdate(stored, looksChanged);
    }
}

// The common case of a crowd, in a few comparisons on the leader's first lines: wearing the skin it
// should, standing on its slot or not chasing and not turning, not dissolving or settled. Its frame
// would change nothing then (an opponent wearing the stored choice draws a new skin: not still).
inline bool TheLeader::standsStill(int stored) const {
    if (!skinFound_ || skinID != wornSkin_ || isGaurd != wornCap_ || turning_) return false;
    const int shown = stored >= 0 && stored < skinCount_ ? stored : 0;
    if (isOpponent ? skinID == shown : skinID != shown) return false;
    if (canDissolve && !dissolveSettled_) return false;
    if (!canChase || isPodiumSpeaker) return true;
    return standsOnSlot_ && (isOpponent ? playerToAttack : opponentToAttack).id() == standingTarget_ &&
           standingHolder_ && standingHolder_->descendantsVersion() == standingVersion_;
}

void TheLeader::frameUpdate(int stored, bool looksChanged) {
    // 1. Skin: a player's follows the stored choice from the next frame on; an opponent avoids it.
    if (!skinFound_) skinFound_ = skinRenderer() != nullptr;   // the look is the prefab's: found once
    const int count = skinFound_ ? skinCount_ : 0;
    const int shown = stored >= 0 && stored < count ? stored : 0;
    if (!isOpponent) skinID = shown;
    if (isOpponent && skinID == shown) {
        for (int draw = 0; draw < count; ++draw) {
            const int candidate = Random::rangeInt(count);
            if (candidate != shown) skinID = candidate;
        }
    }
    if (count > 0 && (looksChanged || skinID != wornSkin_ || isGaurd != wornCap_))
        if (characters::CharacterRenderer* renderer = skinnedMeshRenderer.get()) wearSkin(renderer, false);
    // 2. Chase, and the turn toward the target.
    if (canChase && !isPodiumSpeaker)
        chase();
    else if (turning_)
        continueTurn();
    // 3. Dissolve, on this leader's own copy of the skin material, until it can come no closer.
    if (canDissolve && !dissolveSettled_)
        if (characters::CharacterRenderer* renderer = skinnedMeshRenderer.get()) {
            float& dissolve = renderer->dissolve();
            const float next = lerpClamped(dissolve, 1.0f, Time::deltaTime);
            dissolveSettled_ = next == dissolve && Time::deltaTime > 0;
            dissolve = next;
        }
}

void TheLeader::chase() {
    const Ref<Transform>& aim = isOpponent ? playerToAttack : opponentToAttack;
    // Standing on its slot, and nothing below the holder has moved since: where it was, facing as
    // it was.
    if (standsOnSlot_ && aim.id() == standingTarget_ && standingHolder_ &&
        standingHolder_->descendantsVersion() == standingVersion_)
        return;
    standsOnSlot_ = false;
    toObject = aim;
    Transform* to = toObject.get();
    const TheLeader* targetLeader = to ? to->getComponent<TheLeader>() : nullptr;
    if (targetLeader && targetLeader->isSeated) {
        canChase = false;   // its player sat down in the office: it stands where it is
        toObject = nullptr;
        to = nullptr;
    }
    if (!to) {
        if (turning_) continueTurn();
        return;
    }
    const Vec3 target = to->position();
    // Standing on its target in the same holder it is where the target is, to the bit.
    const Vec3 local = object().localPosition(), targetLocal = to->localPosition();
    const bool sameHolder = to->parent() == object().parent();
    const bool onTarget = sameHolder && sameBits(local, targetLocal);
    const Vec3 here = onTarget ? target : object().position();
    const Vec3 toTarget = target - here;
    const float step = chaseSpeed * Time::deltaTime;
    const float distance = glm::length(toTarget);
    const bool arrives = distance <= step || distance == 0;
    const Vec3 next = arrives ? target : here + toTarget / distance * step;
    // Arrived in the target's own holder, it takes the target's place there exactly: a leader
    // standing on its slot then writes nothing, where the round trip through the world would move
    // it by a last bit every frame.
    if (arrives && sameHolder)
        object().setLocalPosition(targetLocal);
    else
        object().setPosition(next);
    turnToward({target.x, next.y, target.z});
    if (arrives && sameHolder && !targetLeader && !turning_ && object().parent()) {
        standsOnSlot_ = true;
        standingHolder_ = object().parent();
        standingVersion_ = standingHolder_->descendantsVersion();
        standingTarget_ = aim.id();
    }
}

void TheLeader::turnToward(Vec3 point) {
    const float dt = Time::deltaTime;
    Quat from = object().rotation();
    if (turning_) {
        const float elapsed = turnElapsed_ + dt;
        from = elapsed >= kTurnSeconds ? turnTo_ : turnBetween(turnFrom_, turnTo_, easeOutQuad(elapsed / kTurnSeconds));
    }
    const Vec3 towards = point - object().position();
    const Quat to = normalizedOrZero(towards) == Vec3(0) ? from : lookRotation(towards, kUp);
    if (!turning_ && from == to) return;   // facing it already: nothing to write
    turnFrom_ = from;
    turnTo_ = to;
    turnElapsed_ = dt;
    object().setRotation(dt >= kTurnSeconds ? to : turnBetween(from, to, easeOutQuad(dt / kTurnSeconds)));
    turning_ = !(from == to) && dt < kTurnSeconds;
}

void TheLeader::continueTurn() {
    turnElapsed_ += Time::deltaTime;
    const bool ends = turnElapsed_ >= kTurnSeconds;
    object().setRotation(ends ? turnTo_ : turnBetween(turnFrom_, turnTo_, easeOutQuad(turnElapsed_ / kTurnSeconds)));
    if (ends) turning_ = false;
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
    turning_ = false;   // it turns no further: it sits as it came in
    myAnimator->play("Sitting");
    if (ikSolver) ikSolver->setEnabled(false);
    ikEnabled_ = false;
    if (banner) banner->setActive(false);
}

}   // namespace crowd
