// src/platform/physics/physics_data.cpp - registration of colliders and bodies, and the upkeep of
// every collider's shape and attached body before a step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/physics/physics_data.h"
#include "platform/scene/world.h"

namespace platform {

using namespace physics_detail;

namespace {
// A freed slot of the table if there is one, else a new one at its end.
template <class Table> std::int32_t takeSlot(Table& table, std::vector<std::int32_t>& freeSlots) {
    if (freeSlots.empty()) {
        table.emplace_back();
        return static_cast<std::int32_t>(table.size() - 1);
    }
    const std::int32_t slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
}
}   // namespace

void PhysicsWorld::Impl::add(Collider& c) {
    if (c.slot_ >= 0) return;
    const std::int32_t slot = takeSlot(colliders, freeColliders);
    ColliderEntry& e = colliders[slot];
    e = ColliderEntry{};
    e.ref = &c;
    e.collider = &c;
    e.object = &c.object();
    e.serial = nextSerial++;
    c.slot_ = slot;
    c.registeredWith_ = &owner;
    added.push_back(slot);
    looseChanged = true;
}

void PhysicsWorld::Impl::releaseCollider(std::int32_t slot) {
    ColliderEntry& e = colliders[slot];
    if (e.solid) {
        if (e.solid->fixedObject) dynamics().removeCollisionObject(e.solid->fixedObject.get());
        if (e.solid->btShape) retiredShapes.push_back(std::move(e.solid->btShape));
        e.solid.reset();
    }
    e.ref = nullptr;
    e.collider = nullptr;
    e.serial = 0;
    if (e.memberOf >= 0) {
        bodies[e.memberOf].membersChanged = true;
        membershipChanged = true;
    }
    e.memberOf = -1;
    freeColliders.push_back(slot);
    looseChanged = true;
}

void PhysicsWorld::Impl::remove(Collider& c) {
    if (c.slot_ < 0 || c.slot_ >= static_cast<std::int32_t>(colliders.size())) return;
    releaseCollider(c.slot_);
    c.slot_ = -1;
    c.registeredWith_ = nullptr;
}

void PhysicsWorld::Impl::add(Rigidbody& b) {
    if (b.slot_ >= 0) return;
    const std::int32_t slot = takeSlot(bodies, freeBodies);
    bodies[slot] = BodyEntry{};
    bodies[slot].ref = &b;
    bodies[slot].body = &b;
    b.slot_ = slot;
    ++bodyEpoch;
    membershipChanged = true;
}

void PhysicsWorld::Impl::releaseBody(std::int32_t slot) {
    BodyEntry& e = bodies[slot];
    if (e.inBullet) dynamics().removeRigidBody(e.rigid.get());
    e = BodyEntry{};
    freeBodies.push_back(slot);
    ++bodyEpoch;
    membershipChanged = true;
}

void PhysicsWorld::Impl::remove(Rigidbody& b) {
    if (b.slot_ < 0 || b.slot_ >= static_cast<std::int32_t>(bodies.size())) return;
    releaseBody(b.slot_);
    b.slot_ = -1;
}

// The state one pass over the colliders carries from one to the next: colliders of one parent
// (the members of a group) share the parent's placement.
struct PhysicsWorld::Impl::SyncState {
    const SceneObject* worldParent = nullptr;
    bool haveWorldParent = false;
    Mat4 parentMatrix{1};
    Quat parentRotation = identityQuat();
    Vec3 parentScale{1};
    const SceneObject* relativeParent = nullptr;
    const SceneObject* relativeBody = nullptr;
    const ParentRecord* parentRecord = nullptr;
    const SceneObject* lineageParent = nullptr;   // the last parent whose lineage was asked for
    std::uint32_t lineageVersion = 0;
    bool fieldsMayDiffer = true;   // a collider field was written since the last sync
};

void PhysicsWorld::Impl::syncShapes() {
    syncFrames();
    SyncState st;
    // Records of parents that are gone pile up: start afresh now and then (every shape of a
    // body is remade once then).
    if (parentRecords.size() > 2 * colliders.size() + 64) parentRecords.clear();
    if (lineages.size() > 2 * colliders.size() + 64) lineages.clear();   // every attached body is looked for again
    ++syncPass;
    // A member of a quiet body can only change through its collider's own fields; while no
    // collider field was written and no body came or went, those members are not visited at all.
    const bool fieldsWritten = physics_detail::colliderFieldWrites != seenFieldWrites;
    seenFieldWrites = physics_detail::colliderFieldWrites;
    const bool everything = fieldsWritten || bodyEpoch != syncedEpoch;
    syncedEpoch = bodyEpoch;
    st.fieldsMayDiffer = fieldsWritten;
    if (everything) {
        for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
            // The colliders and their objects are spread over the heap: ask for them a few ahead.
            if (slot + kLookahead < colliders.size()) {
                const ColliderEntry& ahead = colliders[slot + kLookahead];
                __builtin_prefetch(ahead.collider);
                if (ahead.memberOf < 0 || !bodies[ahead.memberOf].quiet) {
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead.object) + 64);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead.object) + 128);
                }
            }
            syncCollider(static_cast<std::int32_t>(slot), st);
        }
    } else {
        // The same visit, in the same slot order, of only what can have changed.
        syncWork.clear();
        for (const BodyEntry& b : bodies)
            if (!b.quiet) syncWork.insert(syncWork.end(), b.members.begin(), b.members.end());
        syncWork.insert(syncWork.end(), loose.begin(), loose.end());
        syncWork.insert(syncWork.end(), added.begin(), added.end());
        syncWork.insert(syncWork.end(), strays.begin(), strays.end());
        std::sort(syncWork.begin(), syncWork.end());
        syncWork.erase(std::unique(syncWork.begin(), syncWork.end()), syncWork.end());
        for (std::size_t i = 0; i < syncWork.size(); ++i) {
            if (i + kLookahead < syncWork.size()) __builtin_prefetch(colliders[syncWork[i + kLookahead]].collider);
            syncCollider(syncWork[i], st);
        }
    }
    added.clear();
    // A stray's handle is watched until its entry is released.
    std::erase_if(strays, [&](std::int32_t slot) { return !colliders[slot].serial; });
    if (membershipChanged) syncMembers();
    if (looseChanged) rebuildLoose();
    for (BodyEntry& b : bodies) {
        if (!b.ref) continue;
        b.checked = true;
        b.checkedBelow = b.body->object().descendantsVersion();
        b.checkedBasis = b.basisVersion;
        b.checkedEpoch = bodyEpoch;
    }
}

void PhysicsWorld::Impl::syncCollider(std::int32_t slot, SyncState& st) {
    ColliderEntry& e = colliders[slot];
    if (!e.serial) return;
    if (!e.ref) {
        releaseCollider(slot);
        return;
    }   // its world went away
    if (!st.fieldsMayDiffer && e.memberOf < 0 && e.shapeMade && e.bodyEpoch == bodyEpoch) {
        // Without a body and with its fields as they were: it stands while every placement on its
        // chain of parents does. That also keeps the chain itself: a re-parented object takes a
        // version newer than any before, and it stays on the new chain.
        std::uint64_t placedAt = 0;
        for (const SceneObject* p = e.object; p; p = p->parent()) placedAt = std::max(placedAt, p->transformVersion());
        if (placedAt == e.madeFrom.placement) return;
    }
    Collider& c = *e.collider;
    const bool trigger = c.isTrigger;
    if (trigger != e.trigger) {
        e.trigger = trigger;
        for (BodyEntry& b : bodies) b.solidsStale = true;
        // Bullet's rotation is kept for solid colliders only: one that turns solid is made again.
        if (!trigger && !e.solid) e.shapeMade = false;
    }
    if (e.memberOf >= 0 && bodies[e.memberOf].quiet && e.shapeMade && c.center.get() == e.madeFrom.center &&
        dimensionsOf(c) == e.madeFrom.dims)
        return;
    const SceneObject& o = c.object();
    refreshBody(e, o, st);
    const std::int32_t bodySlot = e.bodySlot >= 0 && bodies[e.bodySlot].ref ? e.bodySlot : -1;
    if (bodySlot != e.memberOf) {
        if (e.memberOf >= 0) bodies[e.memberOf].membersChanged = true;
        if (bodySlot >= 0) bodies[bodySlot].membersChanged = true;
        membershipChanged = true;
        looseChanged = true;
        e.memberOf = bodySlot;
        e.shapeMade = false;
        if (bodySlot >= 0 && e.solid && e.solid->fixedObject) fixedMembers.push_back(slot);
    }
    if (bodySlot >= 0) {
        BodyEntry& b = bodies[bodySlot];
        const SceneObject& bodyObject = b.body->object();
        const bool onBody = &o == &bodyObject;
        if (!onBody && (o.parent() != st.relativeParent || &bodyObject != st.relativeBody)) {
            st.relativeParent = o.parent();
            st.relativeBody = &bodyObject;
            st.parentRecord = &recordOf(*st.relativeParent, bodyObject);
        }
        syncBodyShape(e, c, o, b, onBody ? nullptr : st.parentRecord);
        return;
    }
    // Without a body the shape is in the world: it stands while no placement on its chain
    // and none of the collider's own fields changed (a row of trigger boxes costs a look).
    std::uint64_t placedAt = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) placedAt = std::max(placedAt, p->transformVersion());
    const Vec3 dims = dimensionsOf(c);
    if (e.shapeMade && placedAt == e.madeFrom.placement && c.center.get() == e.madeFrom.center &&
        dims == e.madeFrom.dims)
        return;
    e.shapeMade = true;
    e.madeFrom.placement = placedAt;
    e.madeFrom.center = c.center;
    e.madeFrom.dims = dims;
    const SceneObject* parent = o.parent();
    if (!st.haveWorldParent || parent != st.worldParent) {
        st.worldParent = parent;
        st.parentMatrix = parent ? parent->localToWorld() : Mat4(1);
        st.parentRotation = parent ? parent->rotation() : identityQuat();
        st.parentScale = parent ? parent->lossyScale() : Vec3(1);
        st.haveWorldParent = true;
    }
    Vec3 localScale = o.localScale();
    Quat localRotation = o.localRotation();
    Vec3 center = Vec3(st.parentMatrix * Vec4(o.localPosition() + localRotation * (localScale * c.center.get()), 1));
    makeShape(e, c, center, st.parentRotation * localRotation, glm::abs(st.parentScale * localScale));
}

void PhysicsWorld::Impl::rebuildLoose() {
    looseChanged = false;
    loose.clear();
    for (std::size_t slot = 0; slot < colliders.size(); ++slot)
        if (colliders[slot].serial && colliders[slot].memberOf < 0) loose.push_back(static_cast<std::int32_t>(slot));
}

void PhysicsWorld::Impl::syncFrames() {
    for (BodyEntry& b : bodies) {
        if (!b.ref) {
            b.quiet = false;
            continue;
        }
        const SceneObject& o = b.body->object();
        Mat4 m = o.localToWorld();
        b.framePosition = Vec3(m[3]);
        b.frameRotation = glm::normalize(o.rotation());
        b.frameAxes = glm::mat3_cast(b.frameRotation);
        glm::mat3 basis = glm::transpose(b.frameAxes) * glm::mat3(m);
        Vec3 lossy = o.lossyScale();
        if (!(basis == b.basis) || !(lossy == b.lossyScale)) {
            b.basis = basis;
            b.lossyScale = lossy;
            b.basisVersion = nextBasis++;
        }
        b.quiet = b.checked && o.descendantsVersion() == b.checkedBelow && b.basisVersion == b.checkedBasis &&
                  bodyEpoch == b.checkedEpoch;
    }
}

PhysicsWorld::Impl::Relative PhysicsWorld::Impl::compose(const Relative& parent, const SceneObject& o) {
    glm::mat3 r = glm::mat3_cast(o.localRotation());
    Vec3 s = o.localScale();
    Relative out;
    out.linear = parent.linear * glm::mat3(r[0] * s.x, r[1] * s.y, r[2] * s.z);
    out.translation = parent.linear * o.localPosition() + parent.translation;
    out.rotation = parent.rotation * o.localRotation();
    out.scale = parent.scale * s;
    return out;
}

PhysicsWorld::Impl::Relative PhysicsWorld::Impl::relativeTo(const SceneObject* o, const SceneObject& body) {
    if (!o || o == &body) return Relative{};
    return compose(relativeTo(o->parent(), body), *o);
}

// A collider's kind never changes, so its dimensions alone tell whether its shape must change.
Vec3 PhysicsWorld::Impl::dimensionsOf(const Collider& c) {
    switch (c.shape()) {
        case Collider::Shape::box:
            return static_cast<const BoxCollider&>(c).size.get();
        case Collider::Shape::sphere:
            return Vec3(static_cast<const SphereCollider&>(c).radius, 0, 0);
        case Collider::Shape::capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            return Vec3(cap.radius.get(), cap.height.get(), 0);
        }
    }
    return Vec3(0);
}

const PhysicsWorld::Impl::ParentRecord& PhysicsWorld::Impl::recordOf(const SceneObject& parent,
                                                                     const SceneObject& body) {
    const ObjectId id = parent.id();
    ParentRecord& r = parentRecords[(std::uint64_t(id.index) << 32) | id.generation];
    const Relative now = relativeTo(&parent, body);
    if (!r.version || !(now == r.placement)) {
        r.placement = now;
        r.version = nextBasis++;
    }
    return r;
}

void PhysicsWorld::Impl::syncBodyShape(ColliderEntry& e, const Collider& c, const SceneObject& o, BodyEntry& b,
                                       const ParentRecord* parent) {
    ShapeInputs in;
    in.center = c.center;
    in.dims = dimensionsOf(c);
    in.basis = b.basisVersion;
    if (parent) {   // else it sits on the body's own object: its own placement is the frame
        in.placement = o.transformVersion();
        in.parent = parent->version;
    }
    if (e.shapeMade && in == e.madeFrom) return;
    e.shapeMade = true;
    e.madeFrom = in;
    const Relative relative = parent ? compose(parent->placement, o) : Relative{};
    Vec3 center = b.basis * (relative.linear * c.center.get() + relative.translation);
    makeShape(e, c, center, relative.rotation, glm::abs(b.lossyScale * relative.scale));
    b.shapesChanged = true;
}

void PhysicsWorld::Impl::makeShape(ColliderEntry& e, const Collider& c, Vec3 center, Quat rotation, Vec3 scale) {
    glm::mat3 axes = glm::mat3_cast(rotation);
    WorldShape& s = e.shape;
    s.axis[0] = axes[0];
    s.axis[1] = axes[1];
    s.axis[2] = axes[2];
    s.center = center;
    switch (c.shape()) {
        case Collider::Shape::box:
            s.kind = Kind::box;
            s.half = glm::abs(static_cast<const BoxCollider&>(c).size.get() * scale) * 0.5f;
            break;
        case Collider::Shape::sphere:
            s.kind = Kind::sphere;
            s.radius = std::abs(static_cast<const SphereCollider&>(c).radius) * std::max({scale.x, scale.y, scale.z});
            s.halfSegment = 0;
            break;
        case Collider::Shape::capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            s.kind = Kind::capsule;
            s.radius = std::abs(cap.radius) * std::max(scale.x, scale.z);
            s.halfSegment = std::max(0.0f, std::abs(cap.height) * scale.y * 0.5f - s.radius);
            break;
        }
    }
    physics_detail::computeBounds(s);
    if (!e.solid && !e.trigger) e.solid = std::make_unique<SolidParts>();
    if (e.solid) e.solid->rigidRotation = rotation;
}

void PhysicsWorld::Impl::syncMembers() {
    membershipChanged = false;
    for (BodyEntry& b : bodies)
        if (b.membersChanged) b.members.clear();
    for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
        const ColliderEntry& e = colliders[slot];
        if (e.serial && e.memberOf >= 0 && bodies[e.memberOf].membersChanged)
            bodies[e.memberOf].members.push_back(static_cast<std::int32_t>(slot));
    }
    for (BodyEntry& b : bodies) {
        if (!b.membersChanged) continue;
        b.membersChanged = false;
        b.shapesChanged = true;
        b.solidsStale = true;
    }
}

void PhysicsWorld::Impl::refreshBody(ColliderEntry& e, const SceneObject& o, SyncState& st) {
    const SceneObject* parent = o.parent();
    const std::uint32_t lineage = parent ? lineageOf(*parent, st) : 0;
    if (e.bodyEpoch == bodyEpoch && e.parent == parent && e.lineage == lineage) return;
    Rigidbody* body = nearestRigidbody(o);
    // A body that is not registered (disabled, or on an inactive object) holds no colliders.
    e.bodySlot = body ? body->slot_ : -1;
    e.bodyEpoch = bodyEpoch;
    e.parent = parent;
    e.lineage = lineage;
}

std::uint32_t PhysicsWorld::Impl::lineageOf(const SceneObject& parent, SyncState& st) {
    // Nothing is re-parented during a pass, and the colliders of one parent come together.
    if (&parent == st.lineageParent) return st.lineageVersion;
    Lineage& l = lineages[&parent];
    if (l.checkedIn != syncPass) {
        l.checkedIn = syncPass;
        std::size_t n = 0;
        bool same = l.version != 0;
        for (const SceneObject* p = &parent; p; p = p->parent(), ++n)
            same = same && n < l.chain.size() && l.chain[n] == p;
        if (!same || n != l.chain.size()) {
            l.chain.clear();
            for (const SceneObject* p = &parent; p; p = p->parent()) l.chain.push_back(p);
            l.version = nextLineage++;
        }
    }
    st.lineageParent = &parent;
    st.lineageVersion = l.version;
    return l.version;
}

}   // namespace platform
