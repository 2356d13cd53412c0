// src/platform/physics/physics_contacts.cpp - the contacts of a step.
//
// Colliders are grouped into proxies, one per body (a group of characters under one body is one
// proxy) and one per collider without a body. A body keeps its colliders' shapes, their bounds
// and a grid over them in its own frame (position and rotation); every step only checks what each
// shape is made from and remakes the few that changed, so a walking group costs one frame per
// step; while nothing below a body's object changed (its change counters say so), only its
// colliders' own fields are checked, and the members' objects are not read at all. Shapes without
// a body are made in the world, again only when a placement on their chain or their own fields
// changed (physics_data.cpp). Proxies meet through a sort-and-sweep along the axis they spread
// most along (a level laid out along a path sweeps along the path); inside a pair the smaller side is
// taken into the larger body's frame and a large body answers through its grid over its two
// widest axes, so a trigger meets only the few members near it. Pairs within the gap
// kContactDistance form this step's contact set; pairs not in the previous step's set begin.
// Pairs are keyed by a serial given to each registration, so a collider that was removed, or made
// inactive and active again, and a slot reused by another collider never inherit old contacts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/physics/physics_data.h"
#include "platform/scene/world.h"

namespace platform {

using namespace physics_detail;

void PhysicsWorld::Impl::refreshBodyBounds(BodyEntry& b) {
    if (!b.shapesChanged) return;
    b.shapesChanged = false;
    b.grid.built = false;
    b.lo = Vec3(INFINITY);
    b.hi = Vec3(-INFINITY);
    for (auto m : b.members) {
        b.lo = glm::min(b.lo, colliders[m].shape.lo);
        b.hi = glm::max(b.hi, colliders[m].shape.hi);
    }
}

void PhysicsWorld::Impl::buildProxies() {
    proxies.clear();
    for (std::size_t slot = 0; slot < bodies.size(); ++slot) {
        BodyEntry& b = bodies[slot];
        if (!b.ref || b.members.empty()) continue;
        refreshBodyBounds(b);
        // The body-frame bounds turned into the world: an upright box around the rotated one.
        Vec3 center = (b.lo + b.hi) * 0.5f, half = (b.hi - b.lo) * 0.5f;
        Vec3 worldCenter = b.framePosition + b.frameAxes * center;
        glm::mat3 a = b.frameAxes;
        Vec3 worldHalf = glm::abs(a[0]) * half.x + glm::abs(a[1]) * half.y + glm::abs(a[2]) * half.z;
        proxies.push_back({worldCenter - worldHalf, worldCenter + worldHalf, static_cast<std::int32_t>(slot), -1});
    }
    for (auto slot : loose) {
        const ColliderEntry& e = colliders[slot];
        if (e.serial && e.memberOf < 0) proxies.push_back({e.shape.lo, e.shape.hi, -1, slot});
    }
}

void PhysicsWorld::Impl::buildGrid(BodyEntry& b) {
    Grid& g = b.grid;
    g.built = true;
    // Across the two widest axes; the narrowest is left out (the up axis when they tie).
    const Vec3 span = b.hi - b.lo;
    int narrowest = 1;
    for (int k : {0, 2})
        if (span[k] < span[narrowest]) narrowest = k;
    g.u = narrowest == 0 ? 1 : 0;
    g.v = narrowest == 2 ? 1 : 2;
    float largest = 0.25f;
    for (auto m : b.members) {
        Vec3 ext = colliders[m].shape.hi - colliders[m].shape.lo;
        largest = std::max({largest, ext[g.u], ext[g.v]});
    }
    float cell = largest;
    // Keep the grid at most a few cells per member.
    while ((span[g.u] / cell + 1) * (span[g.v] / cell + 1) > 4.0f * b.members.size() + 16) cell *= 2;
    g.cell = cell;
    g.nu = static_cast<int>(span[g.u] / cell) + 1;
    g.nv = static_cast<int>(span[g.v] / cell) + 1;
    g.cellStart.assign(static_cast<std::size_t>(g.nu) * g.nv + 1, 0);
    g.cellItems.resize(b.members.size());
    auto cellOf = [&](std::int32_t m) {
        Vec3 c = (colliders[m].shape.lo + colliders[m].shape.hi) * 0.5f;
        int iu = std::clamp(static_cast<int>((c[g.u] - b.lo[g.u]) / cell), 0, g.nu - 1);
        int iv = std::clamp(static_cast<int>((c[g.v] - b.lo[g.v]) / cell), 0, g.nv - 1);
        return iv * g.nu + iu;
    };
    gridCells.resize(b.members.size());
    // Counting sort: count per cell, running sums give each cell's end, filling from the back
    // brings every entry down to its cell's start.
    for (std::size_t i = 0; i < b.members.size(); ++i) ++g.cellStart[gridCells[i] = cellOf(b.members[i])];
    for (std::size_t i = 1; i + 1 < g.cellStart.size(); ++i) g.cellStart[i] += g.cellStart[i - 1];
    g.cellStart.back() = static_cast<std::int32_t>(b.members.size());
    for (std::size_t i = b.members.size(); i-- > 0;) g.cellItems[--g.cellStart[gridCells[i]]] = b.members[i];
}

bool PhysicsWorld::Impl::boundsMeet(const WorldShape& a, const WorldShape& b) {
    constexpr float g = kContactDistance;
    return a.lo.x <= b.hi.x + g && b.lo.x <= a.hi.x + g && a.lo.y <= b.hi.y + g && b.lo.y <= a.hi.y + g &&
           a.lo.z <= b.hi.z + g && b.lo.z <= a.hi.z + g;
}

void PhysicsWorld::Impl::testPair(std::int32_t a, const WorldShape& sa, std::int32_t b, const WorldShape& sb) {
    ++work.shapePairs;
    if (!boundsMeet(sa, sb)) return;
    const ColliderEntry& ea = colliders[a];
    const ColliderEntry& eb = colliders[b];
    if (&ea.collider->object() == &eb.collider->object()) return;   // one object's own shapes never meet
    if (!physics_detail::withinGap(sa, sb, kContactDistance)) return;
    if (ea.serial > eb.serial) std::swap(a, b);
    current.push_back({(std::uint64_t(colliders[a].serial) << 32) | colliders[b].serial, a, b});
}

void PhysicsWorld::Impl::testAgainstBody(BodyEntry& host) {
    const bool useGrid = host.members.size() > kGridThreshold;
    if (useGrid && !host.grid.built) buildGrid(host);
    const Grid& g = host.grid;
    const float reach = g.cell * 0.5f + kContactDistance;
    for (std::size_t i = 0; i < guestShapes.size(); ++i) {
        const WorldShape& s = guestShapes[i];
        const std::int32_t guest = guestSlots[i];
        if (s.hi.x < host.lo.x - kContactDistance || s.lo.x > host.hi.x + kContactDistance ||
            s.hi.z < host.lo.z - kContactDistance || s.lo.z > host.hi.z + kContactDistance ||
            s.hi.y < host.lo.y - kContactDistance || s.lo.y > host.hi.y + kContactDistance)
            continue;
        if (!useGrid) {
            for (auto m : host.members) testPair(m, colliders[m].shape, guest, s);
            continue;
        }
        const int u = g.u, v = g.v;
        int u0 = std::max(0, static_cast<int>(std::floor((s.lo[u] - reach - host.lo[u]) / g.cell)));
        int u1 = std::min(g.nu - 1, static_cast<int>(std::floor((s.hi[u] + reach - host.lo[u]) / g.cell)));
        int v0 = std::max(0, static_cast<int>(std::floor((s.lo[v] - reach - host.lo[v]) / g.cell)));
        int v1 = std::min(g.nv - 1, static_cast<int>(std::floor((s.hi[v] + reach - host.lo[v]) / g.cell)));
        for (int iv = v0; iv <= v1; ++iv)
            for (int iu = u0; iu <= u1; ++iu) {
                int cell = iv * g.nu + iu;
                for (int k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
                    std::int32_t m = g.cellItems[k];
                    testPair(m, colliders[m].shape, guest, s);
                }
            }
    }
}

void PhysicsWorld::Impl::addGuest(std::int32_t slot, const glm::mat3& axes, Vec3 offset) {
    const WorldShape& from = colliders[slot].shape;
    WorldShape& s = guestShapes.emplace_back(from);
    s.center = axes * from.center + offset;
    for (int i = 0; i < 3; ++i) s.axis[i] = axes * from.axis[i];
    physics_detail::computeBounds(s);
    guestSlots.push_back(slot);
}

void PhysicsWorld::Impl::testProxies(const Proxy& p, const Proxy& q) {
    auto size = [&](const Proxy& x) { return x.body >= 0 ? bodies[x.body].members.size() : std::size_t(1); };
    const Proxy* guest = &p;
    const Proxy* host = &q;
    // The host is the larger side, and a body whenever one side is.
    if (size(*guest) > size(*host) || (guest->body >= 0 && host->body < 0)) std::swap(guest, host);
    if (host->body < 0) {   // two colliders without a body: both in the world
        testPair(host->collider, colliders[host->collider].shape, guest->collider, colliders[guest->collider].shape);
        return;
    }
    BodyEntry& h = bodies[host->body];
    const glm::mat3 toHost = glm::transpose(h.frameAxes);
    guestShapes.clear();
    guestSlots.clear();
    if (guest->body >= 0) {
        const BodyEntry& g = bodies[guest->body];
        const glm::mat3 axes = toHost * g.frameAxes;
        const Vec3 offset = toHost * (g.framePosition - h.framePosition);
        for (auto m : g.members) addGuest(m, axes, offset);
    } else {
        addGuest(guest->collider, toHost, toHost * -h.framePosition);
    }
    testAgainstBody(h);
}

// The axis along which the proxies' centres spread most: sweeping along it meets the fewest
// pairs. A level laid out along a path sweeps along the path.
int PhysicsWorld::Impl::widestSpread() const {
    if (proxies.size() < 2) return sweepAxis;
    Vec3 sum(0), squares(0);
    for (const Proxy& p : proxies) {
        const Vec3 c = (p.lo + p.hi) * 0.5f;
        sum += c;
        squares += c * c;
    }
    const float n = static_cast<float>(proxies.size());
    const Vec3 spread = squares / n - (sum / n) * (sum / n);
    int axis = sweepAxis;   // kept unless another spreads clearly more
    for (int k = 0; k < 3; ++k)
        if (spread[k] > spread[axis] * 1.25f) axis = k;
    return axis;
}

void PhysicsWorld::Impl::findContacts() {
    buildProxies();
    current.clear();
    // Room for a contact per collider and for twice the last step's pairs: contacts swell as a
    // group walks into a row of triggers, and a step should not grow the list then.
    const std::size_t room = std::max(colliders.size(), 2 * previous.size());
    if (current.capacity() < room) current.reserve(2 * room);
    const int axis = sweepAxis = widestSpread();
    const int across = axis == 0 ? 1 : 0, other = axis == 2 ? 1 : 2;
    sweepOrder.clear();
    for (std::size_t i = 0; i < proxies.size(); ++i)
        sweepOrder.emplace_back(proxies[i].lo[axis], static_cast<std::int32_t>(i));
    std::sort(sweepOrder.begin(), sweepOrder.end());
    for (std::size_t i = 0; i < sweepOrder.size(); ++i) {
        const Proxy& a = proxies[sweepOrder[i].second];
        for (std::size_t j = i + 1; j < sweepOrder.size(); ++j) {
            if (sweepOrder[j].first > a.hi[axis] + kContactDistance) break;
            ++work.proxyPairs;
            const Proxy& b = proxies[sweepOrder[j].second];
            if (a.lo[across] > b.hi[across] + kContactDistance || b.lo[across] > a.hi[across] + kContactDistance ||
                a.lo[other] > b.hi[other] + kContactDistance || b.lo[other] > a.hi[other] + kContactDistance)
                continue;
            testProxies(a, b);
        }
    }
    std::sort(current.begin(), current.end());
}

void PhysicsWorld::Impl::collectBegins(std::vector<Begin>& begins) {
    // Both lists are sorted by key: walk them together.
    std::size_t j = 0;
    for (const Pair& p : current) {
        while (j < previous.size() && previous[j].key < p.key) ++j;
        if (j < previous.size() && previous[j].key == p.key) continue;
        begins.push_back({colliders[p.a].ref, colliders[p.b].ref});
    }
    std::swap(previous, current);
}

}   // namespace platform
