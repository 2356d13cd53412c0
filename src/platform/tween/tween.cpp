// src/platform/tween/tween.cpp - the running tweens and the scene-set ones.
#include "platform/tween/tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/chunked_vector.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

float easeOutQuad(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * (2 - t);
}

namespace {

// A turn between equal ends holds that rotation exactly: a slerp of a rotation with itself gives it
// back only up to its last bits, and a leader standing on its target would write a new one each frame.
Quat turnBetween(Quat from, Quat to, float eased) {
    return from == to ? from : glm::normalize(glm::slerp(from, to, eased));
}

enum class Property { position, localPosition, localScale, rotation, localRotation, lookAt, shakeScale };

struct Tween {
    std::uint64_t id = 0;
    Ref<SceneObject> target;
    Property property = Property::position;
    Vec3 from{0}, to{0};
    Quat fromRotation = identityQuat(), toRotation = identityQuat();
    float duration = 0, elapsed = 0, delay = 0;
    bool started = false, paused = false, done = false;
    std::function<void()> complete;
    // Shake: offsets visited in turn, from no offset back to none.
    float strength = 0, randomness = 0;
    int vibrato = 0;
    bool fadeOut = true;
    std::vector<Vec3> offsets;
};

// A small generator of our own, so that shakes never disturb the game's random draws.
struct ShakeRandom {
    std::uint64_t state;
    float next() {   // 0..1
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
    }
    Vec3 direction() {
        for (;;) {
            Vec3 v{next() * 2 - 1, next() * 2 - 1, next() * 2 - 1};
            float l = glm::length(v);
            if (l > 0.05f && l <= 1) return v / l;
        }
    }
};

// One object's overlapping chase turns, all of one duration, none delayed or paused. They would
// be applied in start order; what that order leaves is decided by two of them: the newest begun
// turn (`current`), which sets the rotation, and each turn beginning in an advance, which starts
// from where the one before it left the object. Older begun turns set nothing that lasts: only
// their clocks are kept, so that they count as running until they end (never after `current`:
// they began earlier and share its duration).
struct ChaseTurns {
    // A power of two: the ring wraps by a mask. More than one turn started on one object in one
    // frame, or more overlap than the ring holds, hands the turns to the ordinary list.
    static constexpr int kMaxPending = 1, kMaxShadows = 16;
    struct Pending {
        std::uint64_t id;
        Vec3 point;
    };
    struct Shadow {
        std::uint64_t id;
        float elapsed;
    };
    // Read by every advance, the common standing one included: first, together.
    Ref<SceneObject> target;
    float duration = 0;
    float currentElapsed = 0;
    std::uint64_t currentId = 0;
    std::uint8_t pendingCount = 0, shadowCount = 0, shadowHead = 0;
    bool hasCurrent = false;
    bool spillAfterAdvance = false, pauseAfterSpill = false, killed = false;
    // Standing still: the last advance left the object facing `from`, which `to` equals, written as
    // `standingLocal` under `standingParent`, and that reads back as `from` exactly. While those hold,
    // a new turn towards the object's own place changes nothing but the clocks.
    bool standing = false;
    Quat standingLocal = identityQuat(), standingParent = identityQuat();
    std::array<Pending, kMaxPending> pending;
    // A ring, oldest at shadowHead. Every clock moves on in each advance, used or not: one pass.
    std::array<float, kMaxShadows> shadowElapsed{};
    // Read when a turn begins somewhere else than on its own place, or when turns are handed over.
    Quat from = identityQuat(), to = identityQuat();
    // Shadow ids as offsets from idBase: the turns alive together start within a fraction of a
    // second of each other, far closer than 2^32 ids apart.
    std::uint64_t idBase = 0;
    std::array<std::uint32_t, kMaxShadows> shadowIdOffsets{};

    int liveCount() const { return int(hasCurrent) + pendingCount + shadowCount; }
    static std::size_t ring(int k) { return std::size_t(k & (kMaxShadows - 1)); }
    Shadow shadow(int k) const {
        return {idBase + shadowIdOffsets[ring(shadowHead + k)], shadowElapsed[ring(shadowHead + k)]};
    }
    void popShadow() {
        shadowHead = std::uint8_t(ring(shadowHead + 1));
        --shadowCount;
    }
    void pushShadow(std::uint64_t id, float elapsed) {
        if (shadowCount == 0) {
            idBase = id;
        } else if (id - idBase > std::numeric_limits<std::uint32_t>::max()) {
            const std::uint64_t oldest = shadow(0).id;
            for (int k = 0; k < shadowCount; ++k)
                shadowIdOffsets[ring(shadowHead + k)] -= std::uint32_t(oldest - idBase);
            idBase = oldest;
        }
        shadowIdOffsets[ring(shadowHead + shadowCount)] = std::uint32_t(id - idBase);
        shadowElapsed[ring(shadowHead + shadowCount)] = elapsed;
        ++shadowCount;
    }
};

Tweens* gCurrentTweens = nullptr;

}   // namespace

struct Tweens::Impl {
    std::vector<Tween> running;
    std::vector<Tween> added;   // started while advancing: they join after it
    bool advancing = false;
    std::uint64_t nextId = 1;

    Tween* find(std::uint64_t id) {
        // Both lists are in id order (ids only grow and lists are appended to and filtered), so a
        // thousand leaders each replacing its turn every frame cost a search each, not a scan. The
        // tween just started, the one asked for most, is the last of its list.
        for (auto* list : {&added, &running})
            if (!list->empty() && list->back().id == id) return list->back().done ? nullptr : &list->back();
        for (auto* list : {&added, &running}) {
            auto it = std::lower_bound(list->begin(), list->end(), id,
                                       [](const Tween& t, std::uint64_t v) { return t.id < v; });
            if (it != list->end() && it->id == id) return it->done ? nullptr : &*it;
        }
        return nullptr;
    }

    tween::Handle start(Tween t) {
        if (SceneObject* o = t.target.get()) beforeOrdinaryTween(*o);
        t.id = nextId++;
        std::uint64_t id = t.id;
        (advancing ? added : running).push_back(std::move(t));
        return tween::Handle(id);
    }

    static void begin(Tween& t, SceneObject& o) {
        t.started = true;
        switch (t.property) {
            case Property::position:
                t.from = o.position();
                break;
            case Property::localPosition:
                t.from = o.localPosition();
                break;
            case Property::localScale:
                t.from = o.localScale();
                break;
            case Property::rotation:
                t.fromRotation = o.rotation();
                break;
            case Property::localRotation:
                t.fromRotation = o.localRotation();
                break;
            case Property::lookAt: {
                t.fromRotation = o.rotation();
                Vec3 towards = t.to - o.position();
                t.toRotation = normalizedOrZero(towards) == Vec3(0) ? t.fromRotation : lookRotation(towards, kUp);
                break;
            }
            case Property::shakeScale: {
                t.from = o.localScale();
                int count = std::max(2, static_cast<int>(static_cast<float>(t.vibrato) * t.duration));
                ShakeRandom random{0x9E3779B97F4A7C15ull ^ (t.id * 0xBF58476D1CE4E5B9ull)};
                Vec3 dir = random.direction();
                for (int k = 0; k + 1 < count; ++k) {
                    float size = t.strength * (t.fadeOut ? 1 - static_cast<float>(k) / static_cast<float>(count) : 1);
                    t.offsets.push_back(dir * size);
                    // The next direction swings back, turned by up to `randomness` degrees.
                    Vec3 turn = random.direction();
                    float angle = glm::radians(t.randomness) * random.next();
                    Vec3 axis = normalizedOrZero(glm::cross(dir, turn));
                    dir = -dir;
                    if (axis != Vec3(0)) dir = glm::angleAxis(angle, axis) * dir;
                }
                t.offsets.push_back(Vec3(0));
                break;
            }
        }
    }

    static void apply(Tween& t, SceneObject& o, float progress) {
        float e = easeOutQuad(progress);
        switch (t.property) {
            case Property::position:
                o.setPosition(t.from + (t.to - t.from) * e);
                break;
            case Property::localPosition:
                o.setLocalPosition(t.from + (t.to - t.from) * e);
                break;
            case Property::localScale:
                o.setLocalScale(t.from + (t.to - t.from) * e);
                break;
            case Property::rotation:
            case Property::lookAt:
                o.setRotation(turnBetween(t.fromRotation, t.toRotation, e));
                break;
            case Property::localRotation:
                o.setLocalRotation(turnBetween(t.fromRotation, t.toRotation, e));
                break;
            case Property::shakeScale: {
                // Linear between the offsets: the shake's own rhythm is its easing.
                float f = progress * static_cast<float>(t.offsets.size());
                int k = std::min(static_cast<int>(f), static_cast<int>(t.offsets.size()) - 1);
                Vec3 a = k == 0 ? Vec3(0) : t.offsets[k - 1];
                Vec3 offset = a + (t.offsets[k] - a) * (f - static_cast<float>(k));
                o.setLocalScale(progress >= 1 ? t.from : t.from + offset);
                break;
            }
        }
    }

    // Frame times summed in floats fall a hair short of the duration: count that as the end.
    static float progressAt(float delay, float duration, float elapsed) {
        float left = delay + duration - elapsed;
        return left <= 1e-5f * std::max(1.0f, duration) || duration <= 0 ? 1.0f
                                                                         : std::min(1.0f, (elapsed - delay) / duration);
    }
    static float progressAt(const Tween& t, float elapsed) { return progressAt(t.delay, t.duration, elapsed); }
    static bool turns(const Tween& t) { return t.property == Property::rotation || t.property == Property::lookAt; }

    // Turns that a later turn of the same object overwrites within this advance, with nothing
    // reading the object's placement in between, need not be applied: a chasing leader starts a
    // new 0.2 s turn every frame, and of its ten overlapping turns only the two newest decide
    // where it faces (the newest begins from where the one before it left the leader). Found
    // walking back from the end with a table of the objects a later turn writes; anything that
    // may read a placement (a begin, a move or scale, a completion action) empties the table.
    std::vector<char> overwritten;
    struct Written {
        const SceneObject* object = nullptr;
        std::uint32_t epoch = 0;
    };
    std::vector<Written> writtenLater;   // open addressing; an entry of an older epoch is empty
    std::uint32_t epoch = 0;
    Written& slotOf(const SceneObject* o) {
        const std::size_t mask = writtenLater.size() - 1;
        std::size_t i = (reinterpret_cast<std::uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (writtenLater[i].epoch == epoch && writtenLater[i].object != o) i = (i + 1) & mask;
        return writtenLater[i];
    }
    bool laterWrite(const SceneObject* o) {
        const Written& w = slotOf(o);
        return w.epoch == epoch && w.object == o;
    }
    void forgetAll() {
        if (++epoch == 0) {   // wrapped: old stamps could pass for new ones
            for (Written& w : writtenLater) w.epoch = 0;
            epoch = 1;
        }
    }
    void findOverwritten(float dt) {
        overwritten.assign(running.size(), 0);
        std::size_t size = 64;
        while (size < 2 * running.size()) size *= 2;
        if (writtenLater.size() < size) writtenLater.assign(size, Written{});
        forgetAll();
        for (std::size_t i = running.size(); i-- > 0;) {
            const Tween& t = running[i];
            if (t.done || t.paused || t.elapsed + dt < t.delay) continue;
            const SceneObject* o = t.target.get();
            if (!o) continue;
            if (t.complete && progressAt(t, t.elapsed + dt) >= 1) {
                // A completion action may kill, pause or start anything: then every tween applies.
                std::fill(overwritten.begin(), overwritten.end(), 0);
                return;
            }
            if (!t.started || !turns(t)) {
                forgetAll();
                continue;
            }
            if (laterWrite(o)) {
                overwritten[i] = 1;
                continue;
            }
            // This turn reads its ancestors' rotations: their earlier turns must land first.
            for (const SceneObject* p = o->parent(); p; p = p->parent())
                if (Written& w = slotOf(p); w.epoch == epoch) w.object = nullptr;   // a tombstone keeps probing
            Written& w = slotOf(o);
            w.object = o;
            w.epoch = epoch;
        }
    }

    void advance(float dt) {
        findOverwritten(dt);
        advancing = true;
        for (std::size_t i = 0; i < running.size(); ++i) {
            Tween& t = running[i];
            if (t.done || t.paused) continue;
            SceneObject* o = t.target.get();
            if (!o) {
                t.done = true;
                continue;
            }   // target removed: dropped, no action
            t.elapsed += dt;
            if (t.elapsed < t.delay) continue;
            if (!t.started) begin(t, *o);
            const float progress = progressAt(t, t.elapsed);
            if (!overwritten[i]) apply(t, *o, progress);
            if (progress >= 1) {
                t.done = true;
                if (auto action = std::move(t.complete)) action();   // may start tweens: they go to `added`
            }
        }
        advanceChases(dt);
        advancing = false;
        std::erase_if(running, [](const Tween& t) { return t.done; });
        finishChases();
        for (auto& t : added) running.push_back(std::move(t));
        added.clear();
    }

    // ---- chase turns -------------------------------------------------------------------
    // Every chase turn is newer than every other tween of its object: a tween started on an
    // object with chase turns first turns them into ordinary tweens ("spills" them), so running
    // the chases after the list keeps the start order.
    ChunkedVector<ChaseTurns> chases;   // a crowd holds thousands: none is copied as it grows
    std::vector<std::uint32_t> chaseSlots;   // open addressing on the object: chase index + 1, 0 empty

    std::size_t chaseSlotOf(const SceneObject* o) const {
        const std::size_t mask = chaseSlots.size() - 1;
        std::size_t i = (reinterpret_cast<std::uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (chaseSlots[i] && chases[chaseSlots[i] - 1].target.address() != o) i = (i + 1) & mask;
        return i;
    }
    ChaseTurns* findChase(const SceneObject* o) {
        if (chaseSlots.empty()) return nullptr;
        const std::uint32_t slot = chaseSlots[chaseSlotOf(o)];
        return slot ? &chases[slot - 1] : nullptr;
    }
    std::uint32_t chaseIndexOf(const SceneObject* o, tween::ChasePlace* place) {
        if (place && place->index < chases.size() && chases[place->index].target.address() == o) return place->index;
        if (chaseSlots.empty()) return ~0u;
        return chaseSlots[chaseSlotOf(o)] - 1;
    }
    void rebuildChaseSlots() {
        std::size_t size = 64;
        while (size < 2 * chases.size()) size *= 2;
        if (chaseSlots.size() < size) chaseSlots.resize(size);
        std::fill(chaseSlots.begin(), chaseSlots.end(), 0);
        for (std::size_t k = 0; k < chases.size(); ++k)
            chaseSlots[chaseSlotOf(chases[k].target.address())] = std::uint32_t(k + 1);
    }

    void startChaseTurn(SceneObject& o, Vec3 point, float duration, tween::ChasePlace* place) {
        if (advancing) {   // started from a completion action: it waits for the next advance, as any tween
            Tween t = turnTween(o, 0, duration);
            t.to = point;
            start(std::move(t));
            return;
        }
        const std::uint32_t index = chaseIndexOf(&o, place);
        ChaseTurns* c = index != ~0u ? &chases[index] : nullptr;
        if (place) place->index = index;
        if (c && c->target.get() != &o) {   // a new object where a removed one was: those turns were dropped
            *c = ChaseTurns{};
            c->target = &o;
        }
        if (c && c->liveCount() > 0 && (c->duration != duration || c->pendingCount == ChaseTurns::kMaxPending))
            spillNow(o);
        if (!c) {
            ChaseTurns& fresh = chases.emplace_back();
            fresh.target = &o;
            if (chaseSlots.size() < 2 * chases.size())
                rebuildChaseSlots();
            else
                chaseSlots[chaseSlotOf(&o)] = std::uint32_t(chases.size());
            c = &fresh;
            if (place) place->index = std::uint32_t(chases.size() - 1);
        }
        c->duration = duration;
        c->pending[c->pendingCount++] = {nextId++, point};
    }

    // Exactly what the start-ordered tweens would do to the object in this advance.
    void advanceChase(ChaseTurns& c, SceneObject& o, float dt) {
        for (float& elapsed : c.shadowElapsed) elapsed += dt;
        while (c.shadowCount > 0 && progressAt(0.0f, c.duration, c.shadow(0).elapsed) >= 1)
            c.popShadow();   // the oldest end first
        // The parent's rotation, worked out once (a holder at the top is its own rotation).
        const SceneObject* parent = o.parent();
        const Quat parentRotation = !parent            ? identityQuat()
                                    : parent->parent() ? parent->rotation()
                                                       : parent->localRotation();
        if (c.standing && advanceStanding(c, o, dt, parentRotation)) return;
        advanceTurning(c, o, dt, parentRotation);
    }

    // Only the last turn's rotation is set; a turn beginning after another reads what that one's
    // rotation would have read back as. Both as setRotation and rotation() would have it. Out of
    // line: a standing crowd never comes here, and its advance stays small.
    [[gnu::noinline]] void advanceTurning(ChaseTurns& c, SceneObject& o, float dt, Quat parentRotation) {
        const auto progressOf = [&](float elapsed) { return progressAt(0.0f, c.duration, elapsed); };
        const SceneObject* parent = o.parent();
        c.standing = false;
        const Quat toLocal = glm::inverse(parentRotation);
        auto localOf = [&](Quat world) { return parent ? normalizedRotation(toLocal * world) : world; };
        bool turned = false;
        Quat facing = identityQuat();
        auto turnTo = [&](float progress) {
            facing = turnBetween(c.from, c.to, easeOutQuad(progress));
            turned = true;
        };
        if (c.hasCurrent) {
            c.currentElapsed += dt;
            const float progress = progressOf(c.currentElapsed);
            turnTo(progress);
            if (progress >= 1) c.hasCurrent = false;
        }
        for (int k = 0; k < c.pendingCount; ++k) {
            if (c.hasCurrent) {
                if (c.shadowCount == ChaseTurns::kMaxShadows) {   // more overlap than kept: the oldest goes to the list
                    spillShadow(c, o, c.shadow(0));
                    c.popShadow();
                }
                c.pushShadow(c.currentId, c.currentElapsed);
            }
            const ChaseTurns::Pending& p = c.pending[std::size_t(k)];
            c.hasCurrent = true;
            c.currentId = p.id;
            c.currentElapsed = 0.0f + dt;
            c.from = !turned ? o.rotation() : parent ? parentRotation * localOf(facing) : facing;
            const Vec3 towards = p.point - o.position();
            c.to = normalizedOrZero(towards) == Vec3(0) ? c.from : lookRotation(towards, kUp);
            const float progress = progressOf(c.currentElapsed);
            turnTo(progress);
            if (progress >= 1) c.hasCurrent = false;
        }
        if (turned) o.setLocalRotation(localOf(facing));
        c.pendingCount = 0;
        if (turned && c.hasCurrent && sameBits(c.from, c.to) && sameBits(facing, c.from) &&
            sameBits(parent ? parentRotation * localOf(facing) : facing, c.from)) {
            c.standing = true;
            c.standingLocal = o.localRotation();
            c.standingParent = parentRotation;
        }
    }

    // The common case of a crowd on its slots, exactly as the general advance would leave it: the
    // current turn holds `from`, one new turn begins from what that reads back as (`from` again)
    // and points at the object's own place, so it holds `from` too, and nothing is written.
    bool advanceStanding(ChaseTurns& c, SceneObject& o, float dt, Quat parentRotation) {
        if (!c.hasCurrent || c.pendingCount != 1 || c.shadowCount == ChaseTurns::kMaxShadows) return false;
        const Quat local = o.localRotation();
        if (!sameBits(local, c.standingLocal) || !sameBits(parentRotation, c.standingParent)) return false;
        const Vec3 towards = c.pending[0].point - o.position();
        if (towards != Vec3(0) && normalizedOrZero(towards) != Vec3(0)) return false;   // exactly there, mostly
        c.currentElapsed += dt;
        if (progressAt(0.0f, c.duration, c.currentElapsed) < 1) c.pushShadow(c.currentId, c.currentElapsed);
        c.currentId = c.pending[0].id;
        c.currentElapsed = 0.0f + dt;
        c.hasCurrent = progressAt(0.0f, c.duration, c.currentElapsed) < 1;
        c.pendingCount = 0;
        c.standing = c.hasCurrent;
        return true;
    }

    void advanceChases(float dt) {
        chases.forEach([&](ChaseTurns& c) {
            SceneObject* o = c.target.get();
            if (o && !c.killed) advanceChase(c, *o, dt);
            if (!o) c.killed = true;
        });
    }

    // Turns of a chase that become ordinary tweens; they join the list in id order.
    std::vector<Tween> spilled;
    static Tween turnTween(SceneObject& o, std::uint64_t id, float duration) {
        Tween t;
        t.id = id;
        t.target = &o;
        t.property = Property::lookAt;
        t.duration = duration;
        return t;
    }
    void spillShadow(const ChaseTurns& c, SceneObject& o, const ChaseTurns::Shadow& s) {
        // What an older turn sets is overwritten by `current` before it is read.
        Tween t = turnTween(o, s.id, c.duration);
        t.started = true;
        t.elapsed = s.elapsed;
        t.fromRotation = c.from;
        t.toRotation = c.to;
        spilled.push_back(std::move(t));
    }
    void spillTurns(ChaseTurns& c) {
        SceneObject* o = c.target.get();
        if (o) {
            for (int k = 0; k < c.shadowCount; ++k) spillShadow(c, *o, c.shadow(k));
            if (c.hasCurrent) {
                Tween t = turnTween(*o, c.currentId, c.duration);
                t.started = true;
                t.elapsed = c.currentElapsed;
                t.fromRotation = c.from;
                t.toRotation = c.to;
                spilled.push_back(std::move(t));
            }
            for (int k = 0; k < c.pendingCount; ++k) {
                Tween t = turnTween(*o, c.pending[std::size_t(k)].id, c.duration);
                t.to = c.pending[std::size_t(k)].point;
                spilled.push_back(std::move(t));
            }
        }
        c.hasCurrent = c.standing = false;
        c.pendingCount = c.shadowCount = c.shadowHead = 0;
        c.spillAfterAdvance = false;
    }
    void mergeSpilled(bool pause) {
        if (spilled.empty()) return;
        const auto byId = [](const Tween& a, const Tween& b) { return a.id < b.id; };
        std::sort(spilled.begin(), spilled.end(), byId);
        const std::ptrdiff_t before = std::ptrdiff_t(running.size());
        for (Tween& t : spilled) {
            t.paused = pause;
            running.push_back(std::move(t));
        }
        spilled.clear();
        std::inplace_merge(running.begin(), running.begin() + before, running.end(), byId);
    }
    // Outside an advance: the object's chase turns become ordinary tweens now.
    void spillNow(SceneObject& o, bool pause = false) {
        if (ChaseTurns* c = findChase(&o); c && c->target.get() == &o && !c->killed && c->liveCount() > 0) {
            spillTurns(*c);
            mergeSpilled(pause);
        }
    }
    // After an advance: spill the marked chases, forget the finished ones.
    void finishChases() {
        mergeSpilled(false);   // shadows beyond what a chase keeps
        bool removed = false;
        chases.forEach([&](ChaseTurns& c) {
            if (c.spillAfterAdvance && !c.killed) {
                spillTurns(c);
                mergeSpilled(c.pauseAfterSpill);
            }
            if (c.killed || c.liveCount() == 0) {
                c.killed = true;
                removed = true;
            }
        });
        if (removed) {
            chases.eraseIf([](const ChaseTurns& c) { return c.killed; });
            rebuildChaseSlots();
        }
    }
    ChaseTurns* liveChase(SceneObject& o) {
        ChaseTurns* c = chases.empty() ? nullptr : findChase(&o);
        return c && c->target.get() == &o && !c->killed && c->liveCount() > 0 ? c : nullptr;
    }
    // A tween is about to start on the object: its chase turns go to the list first.
    void beforeOrdinaryTween(SceneObject& o) {
        ChaseTurns* c = liveChase(o);
        if (!c) return;
        if (advancing)
            c->spillAfterAdvance = true;
        else
            spillNow(o);
    }

    template <class F> int forTarget(SceneObject& target, F&& f) {
        int n = 0;
        for (auto* list : {&running, &added})
            for (auto& t : *list)
                if (!t.done && t.target.get() == &target) n += f(t) ? 1 : 0;
        return n;
    }
};

Tweens::Tweens() : impl_(std::make_unique<Impl>()), previous_(gCurrentTweens) { gCurrentTweens = this; }
Tweens::~Tweens() {
    if (gCurrentTweens == this) gCurrentTweens = previous_;
}

Tweens& Tweens::current() {
    if (gCurrentTweens) return *gCurrentTweens;
    static Tweens fallback;   // registers itself as current on first use
    return fallback;
}

void Tweens::advance(float dt) { impl_->advance(dt); }
std::size_t Tweens::activeCount() const {
    std::size_t n = 0;
    for (auto* list : {&impl_->running, &impl_->added})
        for (auto& t : *list) n += t.done ? 0 : 1;
    for (std::size_t k = 0; k < impl_->chases.size(); ++k) {
        const ChaseTurns& c = impl_->chases[k];
        n += c.killed ? 0 : std::size_t(c.liveCount());
    }
    return n;
}
void Tweens::clear() {
    impl_->running.clear();
    impl_->added.clear();
    impl_->chases.clear();
    impl_->chaseSlots.clear();
    impl_->spilled.clear();
}

namespace tween {
namespace {

Handle startTween(SceneObject& target, Property property, float duration) {
    Tween t;
    t.target = &target;
    t.property = property;
    t.duration = duration;
    return Tweens::current().impl().start(std::move(t));
}
Tween* find(const Handle& h) { return h.id() ? Tweens::current().impl().find(h.id()) : nullptr; }

}   // namespace

Handle& Handle::onComplete(std::function<void()> action) {
    if (Tween* t = find(*this)) t->complete = std::move(action);
    return *this;
}
Handle& Handle::setDelay(float seconds) {
    if (Tween* t = find(*this); t && !t->started) t->delay = std::max(0.0f, seconds);
    return *this;
}
bool Handle::isActive() const { return find(*this) != nullptr; }
void Handle::kill() {
    if (Tween* t = find(*this)) {
        t->done = true;
        t->complete = nullptr;
    }
}

Handle move(SceneObject& target, Vec3 worldTarget, float duration) {
    Handle h = startTween(target, Property::position, duration);
    find(h)->to = worldTarget;
    return h;
}
Handle scale(SceneObject& target, float uniform, float duration) { return scale(target, Vec3(uniform), duration); }
Handle scale(SceneObject& target, Vec3 to, float duration) {
    Handle h = startTween(target, Property::localScale, duration);
    find(h)->to = to;
    return h;
}
Handle lookAt(SceneObject& target, Vec3 point, float duration) {
    Handle h = startTween(target, Property::lookAt, duration);
    find(h)->to = point;
    return h;
}
void chaseTurn(SceneObject& target, Vec3 point, float duration) {
    Tweens::current().impl().startChaseTurn(target, point, duration, nullptr);
}

void chaseTurn(SceneObject& target, Vec3 point, float duration, ChasePlace& place) {
    Tweens::current().impl().startChaseTurn(target, point, duration, &place);
}
Handle rotate(SceneObject& target, Quat to, float duration) {
    Handle h = startTween(target, Property::rotation, duration);
    find(h)->toRotation = glm::normalize(to);
    return h;
}
Handle shakeScale(SceneObject& target, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    Handle h = startTween(target, Property::shakeScale, duration);
    Tween* t = find(h);
    t->strength = strength;
    t->vibrato = vibrato;
    t->randomness = randomness;
    t->fadeOut = fadeOut;
    return h;
}

int pauseAll(SceneObject& target) {
    Tweens::Impl& tweens = Tweens::current().impl();
    int chased = 0;
    if (ChaseTurns* c = tweens.liveChase(target)) {
        if (tweens.advancing) {   // the list is being walked: they stop after this advance
            chased = c->liveCount();
            c->spillAfterAdvance = c->pauseAfterSpill = true;
        } else {
            tweens.spillNow(target);
        }
    }
    return chased + tweens.forTarget(target, [](Tween& t) { return !t.paused && (t.paused = true); });
}
int playAll(SceneObject& target) {
    return Tweens::current().impl().forTarget(target, [](Tween& t) { return t.paused && !(t.paused = false); });
}
int killAll(SceneObject& target) {
    Tweens::Impl& tweens = Tweens::current().impl();
    int chased = 0;
    if (ChaseTurns* c = tweens.liveChase(target)) {
        chased = c->liveCount();
        if (tweens.advancing) {
            c->killed = true;
        } else {
            c->hasCurrent = false;
            c->pendingCount = c->shadowCount = 0;
        }
    }
    return chased + tweens.forTarget(target, [](Tween& t) {
        t.done = true;
        t.complete = nullptr;
        return true;
    });
}

namespace {
SceneTween* sceneTween(SceneObject& target, std::string_view id) {
    std::vector<SceneTween*> all;
    target.getComponents(all);
    for (auto* t : all)
        if (t->tweenId == id) return t;
    return nullptr;
}
}   // namespace

bool playById(SceneObject& target, std::string_view id) {
    SceneTween* t = sceneTween(target, id);
    return t && t->play();
}
bool restartById(SceneObject& target, std::string_view id) {
    SceneTween* t = sceneTween(target, id);
    if (!t) return false;
    t->restart();
    return true;
}

}   // namespace tween

// ---- SceneTween ------------------------------------------------------------------------
void SceneTween::start() {
    if (autoplay && !handle_.id()) launch(false);
}

bool SceneTween::play() {
    if (handle_.isActive()) {
        Tween* t = Tweens::current().impl().find(handle_.id());
        t->paused = false;
        return true;
    }
    if (finished_) return false;
    launch(false);
    return true;
}

void SceneTween::restart() {
    handle_.kill();
    if (captured_) {
        SceneObject& o = object();
        switch (kind) {
            case Kind::move:
                o.setLocalPosition(startPosition_);
                break;
            case Kind::scale:
                o.setLocalScale(startScale_);
                break;
            case Kind::rotate:
                o.setLocalRotation(startRotation_);
                break;
        }
    }
    launch(true);
}

void SceneTween::launch(bool) {
    SceneObject& o = object();
    if (!captured_) {
        captured_ = true;
        startPosition_ = o.localPosition();
        startScale_ = o.localScale();
        startRotation_ = o.localRotation();
    }
    finished_ = false;
    Tween t;
    t.target = &o;
    t.duration = duration;
    t.delay = std::max(0.0f, delay);
    switch (kind) {
        case Kind::move:
            t.property = Property::localPosition;
            t.to = relative ? startPosition_ + to : to;
            break;
        case Kind::scale:
            t.property = Property::localScale;
            t.to = to;
            break;
        case Kind::rotate:
            t.property = Property::localRotation;
            t.toRotation = relative ? glm::normalize(startRotation_ * fromEulerDegrees(to)) : fromEulerDegrees(to);
            break;
    }
    Ref<SceneTween> self = this;
    t.complete = [self] {
        if (SceneTween* s = self.get()) s->finished_ = true;
    };
    handle_ = Tweens::current().impl().start(std::move(t));
}

}   // namespace platform
