// src/platform/tween/tween.cpp - the running tweens and the scene-set ones.
#include "platform/tween/tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

float easeOutQuad(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * (2 - t);
}

namespace {

// A turn between equal ends holds that rotation exactly: a slerp of a rotation with itself gives it
// back only up to its last bits, and an object standing on its target would write a new one each frame.
Quat turnBetween(Quat from, Quat to, float eased) {
    return from == to ? from : glm::normalize(sphericalLerp(from, to, eased));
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

Tweens* gCurrentTweens = nullptr;

}   // namespace

struct Tweens::Impl {
    std::vector<Tween> running;
    std::vector<Tween> added;   // started while advancing: they join after it
    bool advancing = false;
    std::uint64_t nextId = 1;

    Tween* find(std::uint64_t id) {
        // Both lists are in id order (ids only grow and lists are appended to and filtered), so a
        // thousand objects each replacing its turn every frame cost a search each, not a scan. The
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
                    if (axis != Vec3(0)) dir = angleAxis(angle, axis) * dir;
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
    // reading the object's placement in between, need not be applied: an object turning after a moving target starts a
    // new 0.2 s turn every frame, and of its ten overlapping turns only the two newest decide
    // where it faces (the newest begins from where the one before it left the object). Found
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
        advancing = false;
        std::erase_if(running, [](const Tween& t) { return t.done; });
        for (auto& t : added) running.push_back(std::move(t));
        added.clear();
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
    return n;
}
void Tweens::clear() {
    impl_->running.clear();
    impl_->added.clear();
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
    return Tweens::current().impl().forTarget(target, [](Tween& t) { return !t.paused && (t.paused = true); });
}
int playAll(SceneObject& target) {
    return Tweens::current().impl().forTarget(target, [](Tween& t) { return t.paused && !(t.paused = false); });
}
int killAll(SceneObject& target) {
    return Tweens::current().impl().forTarget(target, [](Tween& t) {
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
