// tools/solver/first_timers.cpp
#include "solver/first_timers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>

#include "crowd/hazards.h"
#include "crowd/the_crowd.h"
#include "endings/collectible.h"
#include "endings/ending_diamond.h"
#include "meter/collectable_item.h"
#include "meter/player_state.h"
#include "meter/runner_trigger_event.h"
#include "movement/calculate_crowd_position.h"
#include "movement/player_movement.h"
#include "movement/traverse_spline.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "solver/search.h"

namespace solver {

using namespace platform;

Thumb drawThumb(std::uint64_t seed, int player) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + std::uint64_t(player) * 0xBF58476D1CE4E5B9ull + 1);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto normal = [&](float mean, float spread) { return std::normal_distribution<float>(mean, spread)(random); };
    Thumb t;
    t.firstTouch = uniform(0.5f, 1.5f);
    t.reaction = std::clamp(normal(0.32f, 0.08f), 0.18f, 0.6f);
    t.glance = uniform(0.25f, 0.5f);
    t.lookAhead = uniform(12, 22);
    t.aimNoise = uniform(0.2f, 0.6f);
    t.misread = uniform(0.05f, 0.25f);
    t.choiceNoise = uniform(0.2f, 0.8f);
    t.laziness = uniform(0.05f, 0.3f);
    t.liftsPerSecond = uniform(0, 0.08f);
    t.liftSeconds = uniform(0.15f, 0.5f);
    t.limits.maxSpeed = uniform(500, 1000);
    t.limits.maxAcceleration = uniform(6000, 12000);
    t.limits.responsiveness = uniform(3, 6);
    return t;
}

namespace {

// SOLVER_TRACE=players prints a line a player, SOLVER_TRACE=glances also every look it takes.
const char* const kTrace = std::getenv("SOLVER_TRACE");
const bool tracePlayers = kTrace && (std::string_view(kTrace) == "players" || std::string_view(kTrace) == "glances");
const bool traceGlances = kTrace && std::string_view(kTrace) == "glances";

constexpr float kLearned = 0.2f;   // a look seen once is misread this much less often

// What an item on the road looks like to a player: each look has its own worth, and a player
// learns a look once an item of it has gone by.
enum class Look { Fan, NonFan, Obstacle, GoodPickup, BadPickup, Water, Wall, Diamond, Green, GateTakes, GateGives };
constexpr int kLooks = 11;

// Something on the road the player can see and steer into or around.
struct Item {
    Look look;
    Ref<Component> behaviour;   // gone when the item is
    float amount = 0;   // what a pickup or a tile does to the meter
    float along = 0;   // crowd: world z; meter: distance along the road from its start
    float across = 0;   // world units from the road's centre line, right positive
    float halfWidth = 0.5f;
};

// Not yet taken, joined, fired or removed.
bool stillThere(const Item& item) {
    Component* c = item.behaviour.get();
    if (!c || !c->object().activeInHierarchy()) return false;
    switch (item.look) {
        case Look::Fan:
        case Look::NonFan: {
            auto* crowd = static_cast<crowd::TheCrowd*>(c);
            return !crowd->joinedLeader && !crowd->killedPlayerLader;
        }
        case Look::GoodPickup:
        case Look::BadPickup:
            return !static_cast<meter::CollectableItem*>(c)->hasCollected;
        case Look::Water:
            return !static_cast<meter::WaterTile*>(c)->hasCollected;
        case Look::Diamond:
            return !static_cast<endings::EndingDiamond*>(c)->hasPicked;
        case Look::GateTakes:
        case Look::GateGives:
            return !static_cast<meter::RunnerTriggerEvent*>(c)->hasFired;
        default:
            return true;
    }
}

// What the item is worth to a player who reads it right, in a rough common coin: a leader or ten
// points of meter is 1. What would end the run now counts far more.
float worth(const Item& item, const Sight& s) {
    switch (item.look) {
        case Look::Fan:
            return 1.5f;
        case Look::NonFan:
            return s.leaders <= 1 ? -6.0f : -1.5f;
        case Look::Obstacle:
            return s.leaders <= 2 ? -6.0f : -4.0f;
        case Look::GoodPickup:
            return item.amount / 10;
        case Look::BadPickup:
        case Look::Water:
            return item.amount >= s.meter ? -3 * item.amount / 10 - 5 : -item.amount / 10;
        case Look::Wall:
            return -2.5f;
        case Look::Diamond:
            return 0.5f;
        case Look::Green:
            return 0.8f;
        case Look::GateTakes:
            return s.moves >= 0 && s.moves <= 1 ? -6.0f : -0.6f;
        case Look::GateGives:
            return 0.6f;
    }
    return 0;
}

// Half the width across the road of an object's colliders (its own and its children's).
float halfWidthOf(const SceneObject& o) {
    float half = 0;
    const float sx = std::abs(o.lossyScale().x);
    if (auto* box = o.getComponent<BoxCollider>()) half = std::max(half, box->size.get().x * sx * 0.5f);
    if (auto* sphere = o.getComponent<SphereCollider>()) half = std::max(half, sphere->radius.get() * sx);
    if (auto* capsule = o.getComponent<CapsuleCollider>()) half = std::max(half, capsule->radius.get() * sx);
    for (const SceneObject* c : o.children()) half = std::max(half, halfWidthOf(*c));
    return half;
}

// The road of a meter level as distances: where each spline point lies along it.
struct RoadFrame {
    const std::vector<road::SplinePoint>* points = nullptr;
    std::vector<float> distance;   // from the first point
    void build(const std::vector<road::SplinePoint>& p) {
        points = &p;
        distance.assign(p.size(), 0);
        for (std::size_t i = 1; i < p.size(); ++i)
            distance[i] = distance[i - 1] + glm::distance(p[i - 1].position, p[i].position);
    }
    // Along and across of a world position, from its nearest spline point.
    std::pair<float, float> place(Vec3 at) const {
        std::size_t best = 0;
        float bestDistance = 1e30f;
        for (std::size_t i = 0; i < points->size(); ++i) {
            const float d = glm::distance((*points)[i].position, at);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        const road::SplinePoint& p = (*points)[best];
        const Vec3 offset = at - p.position;
        return {distance[best] + glm::dot(offset, p.rotation * kForward), glm::dot(offset, p.rotation * kRight)};
    }
};

// What the first-timer sees of the level: its items, placed once when the level has loaded.
struct View {
    LevelKind kind;
    std::vector<Item> items;
    RoadFrame road;

    void add(Look look, Component& c, float amount = 0) {
        Item item{look, Ref<Component>(&c), amount};
        const Vec3 at = c.object().position();
        if (kind == LevelKind::Crowd) {
            item.along = at.z;
            item.across = at.x;
        } else {
            std::tie(item.along, item.across) = road.place(at);
        }
        item.halfWidth = std::max(0.2f, halfWidthOf(c.object()));
        items.push_back(item);
    }

    void gather(LevelKind levelKind) {
        kind = levelKind;
        World& world = World::current();
        if (kind == LevelKind::Meter) {
            meter::PlayerState* runner = meter::PlayerState::instance.get();
            if (!runner || !runner->traverseSpline || runner->traverseSpline->NothingToTraverse()) return;
            road.build(runner->traverseSpline->road->splinePoints);
        }
        std::vector<crowd::TheCrowd*> crowds;
        world.findAll(crowds);
        for (crowd::TheCrowd* c : crowds) add(c->isFan ? Look::Fan : Look::NonFan, *c);
        std::vector<crowd::KillerObstacle*> obstacles;
        world.findAll(obstacles);
        for (crowd::KillerObstacle* o : obstacles) add(Look::Obstacle, *o);
        std::vector<meter::CollectableItem*> pickups;
        world.findAll(pickups);
        for (meter::CollectableItem* p : pickups)
            add(p->positive ? Look::GoodPickup : Look::BadPickup, *p, float(p->amount));
        std::vector<meter::WaterTile*> water;
        world.findAll(water);
        for (meter::WaterTile* w : water) add(w->positive ? Look::GoodPickup : Look::Water, *w, float(w->amount));
        std::vector<endings::EndingDiamond*> diamonds;
        world.findAll(diamonds);
        for (endings::EndingDiamond* d : diamonds) add(Look::Diamond, *d);
        std::vector<endings::Collectible*> greens;
        world.findAll(greens);
        for (endings::Collectible* g : greens) add(Look::Green, *g);
        // A gate's look is what its bound calls do to the move budget.
        std::vector<meter::RunnerTriggerEvent*> gates;
        world.findAll(gates);
        for (meter::RunnerTriggerEvent* g : gates) {
            int change = 0;
            for (const BoundCall& call : g->onRunnerEnter.calls) {
                if (call.operation.find("decrease") != std::string::npos) --change;
                if (call.operation.find("increase") != std::string::npos) ++change;
            }
            if (change != 0) add(change < 0 ? Look::GateTakes : Look::GateGives, *g);
        }
        if (kind == LevelKind::Meter) {
            std::vector<BoxCollider*> boxes;
            world.findAll(boxes);
            for (BoxCollider* b : boxes)
                if (b->object().compareTag("walls")) add(Look::Wall, *b);
        }
    }

    // How far along the road the player is now.
    float playerAlong(const Sight& s) const {
        if (kind == LevelKind::Crowd) return s.forward;
        meter::PlayerState* runner = meter::PlayerState::instance.get();
        if (!runner || !runner->traverseSpline || road.distance.empty()) return 0;
        const movement::TraverseSpline& walk = *runner->traverseSpline;
        const std::size_t i = std::min(std::size_t(std::max(0, walk.currentSplinePoint)), road.distance.size() - 1);
        const float next = i + 1 < road.distance.size() ? road.distance[i + 1] : road.distance[i];
        return road.distance[i] + (next - road.distance[i]) * walk.lerpPecent;
    }
};

// The sideways span the player occupies about its own place: the group's leaders, or the runner.
std::pair<float, float> ownSpan(LevelKind kind) {
    if (kind == LevelKind::Crowd) {
        if (movement::PlayerMovement* group = movement::PlayerMovement::instance.get())
            if (movement::CalculateCrowdPosition* bounds = group->calculateCrowdPosition.get())
                if (bounds->leftCharacterPos <= bounds->rightCharacterPos)
                    return {bounds->leftCharacterPos - 0.35f, bounds->rightCharacterPos + 0.35f};
        return {-0.5f, 0.5f};
    }
    return {-0.35f, 0.35f};
}

// A look at the road: every place across it weighed by what lies ahead there, the nearer the
// more; the place that seems best, where the thumb will aim.
float glance(const View& view, const Sight& s, LevelKind kind, const Thumb& thumb,
             const std::vector<float>& readingRoll, bool (&seen)[kLooks], std::mt19937_64& random, long frame) {
    const float here = view.playerAlong(s);
    const auto [spanLo, spanHi] = ownSpan(kind);
    constexpr int kPlaces = 11;
    float bestValue = -1e30f, best = s.lateral;
    for (int k = 0; k <= kPlaces; ++k) {
        const float c =
            k < kPlaces ? s.lateralMin + (s.lateralMax - s.lateralMin) * float(k) / (kPlaces - 1) : s.lateral;
        float value = -thumb.laziness * std::abs(c - s.lateral);
        for (std::size_t i = 0; i < view.items.size(); ++i) {
            const Item& item = view.items[i];
            const float ahead = item.along - here;
            if (ahead < 0) seen[int(item.look)] = true;
            if (ahead < 0.3f || ahead > thumb.lookAhead || !stillThere(item)) continue;
            if (item.across + item.halfWidth < c + spanLo || item.across - item.halfWidth > c + spanHi) continue;
            float seemsWorth = worth(item, s);
            const float misread = seen[int(item.look)] ? thumb.misread * kLearned : thumb.misread;
            if (readingRoll[i] < misread) seemsWorth = seemsWorth < 0 ? 1.0f : -1.0f;   // taken for its opposite
            value += seemsWorth * (2 - ahead / thumb.lookAhead);   // the nearer, the more it counts
        }
        const float roll = std::uniform_real_distribution<float>(0, 1)(random);
        value -= thumb.choiceNoise * std::log(-std::log(std::max(1e-6f, roll)));
        if (value > bestValue) bestValue = value, best = c;
    }
    if (traceGlances)
        std::fprintf(stderr, "  frame %ld at %.1f along %.1f leaders %d: aims %.2f (%.2f)\n", frame, s.lateral, here,
                     s.leaders, best, bestValue);
    return best;
}

}   // namespace

FirstPlay playFirstTimer(int buildIndex, const LevelFacts& facts, const Thumb& thumb, std::uint64_t seed) {
    FirstPlay out;
    std::mt19937_64 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto normal = [&](float mean, float spread) { return std::normal_distribution<float>(mean, spread)(random); };

    LevelRun run(buildIndex);
    Steering steering(thumb.limits);
    View view;
    bool gathered = false;
    std::vector<float> readingRoll;   // per item: below the player's misread chance, it is taken for its opposite
    bool seen[kLooks] = {};   // looks the player has watched go by, and now reads better
    const long firstTouch = kFirstTouchFrame + long(thumb.firstTouch * kFramesPerSecond);
    const long maxFrames = 60L * 150;
    const float landingX = std::clamp(normal(kScreenWidth * 0.5f, 30), 150.0f, 390.0f);
    float target = 0;
    bool aimed = false;
    std::deque<std::pair<long, float>> intentions;   // when the thumb acts, and where to
    long nextGlance = firstTouch;
    float liftLeft = 0;

    while (run.frame() < maxFrames && run.error().empty()) {
        const long next = run.frame() + 1;
        const Sight& s = run.sight();
        if (next >= firstTouch) {
            if (!gathered && s.started) {
                view.gather(facts.kind);
                for (std::size_t i = 0; i < view.items.size(); ++i) readingRoll.push_back(uniform(0, 1));
                gathered = true;
            }
            if (!aimed && s.started) target = s.lateral, aimed = true;
            if (gathered && next >= nextGlance) {
                nextGlance = next + std::max(1L, long(thumb.glance * kFramesPerSecond));
                const float best = glance(view, s, facts.kind, thumb, readingRoll, seen, random, next);
                intentions.emplace_back(next + long(thumb.reaction * kFramesPerSecond),
                                        best + normal(0, thumb.aimNoise));
            }
            while (!intentions.empty() && intentions.front().first <= next) {
                target = intentions.front().second;
                intentions.pop_front();
            }
            // Crowd levels: the finger comes up now and then, and the group stands meanwhile.
            if (facts.kind == LevelKind::Crowd && liftLeft <= 0 && run.fingerDown() &&
                uniform(0, 1) < thumb.liftsPerSecond * kFrameStep)
                liftLeft = thumb.liftSeconds;
            const bool hold = liftLeft <= 0;
            liftLeft -= kFrameStep;
            steering.drive(run, aimed ? target : 0, hold, landingX);
        }
        const Sight& after = run.step();
        if (after.won || after.lost) break;
    }
    out.won = run.sight().won;
    out.lost = run.sight().lost;
    out.frames = run.frame();
    out.error = run.error();
    return out;
}

Population playFirstTimers(int buildIndex, const LevelFacts& facts, int players, std::uint64_t seed) {
    Population p;
    for (int i = 0; i < players; ++i) {
        const Thumb thumb = drawThumb(seed, i);
        const FirstPlay play = playFirstTimer(buildIndex, facts, thumb, seed * 7919 + std::uint64_t(i));
        if (!play.error.empty()) {
            p.error = "the game stopped: " + play.error;
            return p;
        }
        ++p.players;
        p.wins += play.won;
        if (tracePlayers)
            std::fprintf(stderr, "player %d: %s at frame %ld (reaction %.2f, aim %.2f, misread %.2f, speed %.0f)\n", i,
                         play.won    ? "won"
                         : play.lost ? "lost"
                                     : "neither",
                         play.frames, thumb.reaction, thumb.aimNoise, thumb.misread, thumb.limits.maxSpeed);
        const long tenSeconds = kFirstTouchFrame + long(thumb.firstTouch * kFramesPerSecond) + 10 * kFramesPerSecond;
        p.lostEarly += play.lost && play.frames < tenSeconds;
    }
    return p;
}

}   // namespace solver
