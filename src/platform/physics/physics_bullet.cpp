// src/platform/physics/physics_bullet.cpp - the bridge to Bullet.
//
// Solid colliders only: each body is one btRigidBody with a compound shape of its solid
// colliders; each solid collider without a body is a static collision object. Kinematic and
// static objects sit in their own filter group that only dynamic bodies collide with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/physics/physics_data.h"
#include "platform/scene/world.h"

namespace platform {

using namespace physics_detail;

// Mirrors the engine's colliders and bodies into Bullet, runs the simulation, copies the results
// back and answers sweeps. Both PhysicsWorld::step and sweep call syncShapes first and syncBullet
// second, since everything here reads the collider entries' current shapes. syncBullet updates the
// static objects, then passes each live body to syncBody, which rebuilds or adjusts its compound
// before placing it. Bullet holds raw pointers to shapes and objects owned by the entries, so
// replacing one means detaching or repointing it first. Slots stored as user indices lead from a
// Bullet hit back to a collider.
btConvexShape* PhysicsWorld::Impl::shapeFor(ColliderEntry& e) {
    const WorldShape& s = e.shape;
    // Made with the collider's first solid shape (see makeShape), so it holds that shape's rotation.
    SolidParts& solid = *e.solid;
    // The cache key: a box is its half extents with w 0, a round shape is radius, half segment and
    // kind. While it is unchanged the same pointer comes back, and compoundStale takes a different
    // pointer to mean a changed shape.
    Vec4 dims = s.kind == Kind::box ? Vec4(s.half, 0) : Vec4(s.radius, s.halfSegment, 0, float(int(s.kind)));
    if (solid.btShape && dims == solid.btDims) return solid.btShape.get();
    // A compound may still point at the old shape, so it is parked, not freed. That also keeps its
    // address taken, so the new shape cannot get the same pointer and pass for the old one.
    if (solid.btShape) retiredShapes.push_back(std::move(solid.btShape));
    switch (s.kind) {
        case Kind::box:
            solid.btShape = std::make_unique<btBoxShape>(bt(s.half));
            break;
        case Kind::sphere:
            solid.btShape = std::make_unique<btSphereShape>(s.radius);
            break;
        case Kind::capsule:
            // Bullet wants the distance between the hemisphere centres, not the full length:
            // radius 0.5 and half segment 0.5 give 1, for a capsule 2 long overall.
            solid.btShape = std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment);
            break;
    }
    solid.btShape->setUserPointer(&e);
    solid.btDims = dims;
    if (solid.fixedObject) solid.fixedObject->setCollisionShape(solid.btShape.get());
    return solid.btShape.get();
}

btTransform PhysicsWorld::Impl::rigidTransform(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }

// `children` asks for every body's compound to match its colliders. step passes it only when some
// body is dynamic, as fixed and kinematic objects do not collide with each other; sweep always
// passes true.
void PhysicsWorld::Impl::syncBullet(bool children) {
    // A body's solids are its members that are not triggers, kept until either changes.
    for (BodyEntry& b : bodies) {
        if (!b.solidsStale) continue;
        b.solidsStale = false;
        b.solids.clear();
        for (auto m : b.members)
            if (!colliders[m].trigger) b.solids.push_back(m);
    }
    // Only colliders without a body, and members that still hold an object of their own, have a
    // Bullet object to keep: visited in slot order, as Bullet's pair order follows it.
    bulletWork.clear();
    // std::merge needs both ranges sorted, so `loose` must already be in slot order. A slot in
    // both lists comes out twice in a row, and the loop skips the repeat: 2, 5 merged with 5 gives
    // 2, 5, 5.
    std::sort(fixedMembers.begin(), fixedMembers.end());
    std::merge(loose.begin(), loose.end(), fixedMembers.begin(), fixedMembers.end(), std::back_inserter(bulletWork));
    fixedMembers.clear();
    for (std::size_t i = 0; i < bulletWork.size(); ++i) {
        const std::int32_t slot = bulletWork[i];
        if (i > 0 && slot == bulletWork[i - 1]) continue;
        ColliderEntry& e = colliders[slot];
        if (!e.serial) continue;
        const bool body = e.memberOf >= 0;
        bool solid = !e.trigger;
        // A trigger must not be in Bullet at all, and a member is already there as part of its
        // body's compound. The object leaves the world before it is destroyed because the world
        // keeps a raw pointer to it.
        if (!solid || body) {
            if (e.solid && e.solid->fixedObject) {
                dynamics().removeCollisionObject(e.solid->fixedObject.get());
                e.solid->fixedObject.reset();
            }
            continue;
        }
        btConvexShape* shape = shapeFor(e);
        std::unique_ptr<btCollisionObject>& fixed = e.solid->fixedObject;
        btTransform t = rigidTransform(e.shape.center, e.solid->rigidRotation);
        if (!fixed) {
            fixed = std::make_unique<btCollisionObject>();
            fixed->setCollisionShape(shape);
            fixed->setUserPointer(nullptr);
            // Static objects carry their collider slot here and -1 in the second index; rigid
            // bodies do the reverse. colliderOf tells them apart by this.
            fixed->setUserIndex(static_cast<int>(slot));
            fixed->setUserIndex2(-1);
            fixed->setWorldTransform(t);
            dynamics().addCollisionObject(fixed.get(), kFixedGroup, kDynamicGroup);
        } else if (!(fixed->getWorldTransform() == t)) {
            fixed->setWorldTransform(t);
            dynamics().updateSingleAabb(fixed.get());
        }
    }
    for (std::size_t slot = 0; slot < bodies.size(); ++slot) {
        BodyEntry& b = bodies[slot];
        if (!b.ref) {
            if (b.body) releaseBody(static_cast<std::int32_t>(slot));
            continue;
        }
        syncBody(b, static_cast<int>(slot), children);
    }
    if (children) retiredShapes.clear();   // no compound holds them any more
}

void PhysicsWorld::Impl::syncBody(BodyEntry& b, int slot, bool children) {
    Rigidbody& body = *b.body;
    SceneObject& o = body.object();
    Vec3 position = o.position();
    Quat rotation = glm::normalize(o.rotation());
    btTransform bodyTransform = rigidTransform(position, rotation);
    bool dynamicNow = !body.isKinematic && body.mass > 0;
    // A dynamic body collides in this step and a new one has no compound yet, so both need their
    // children current whatever the caller asked.
    children = children || dynamicNow || !b.compound;
    if (compoundStale(b, children))
        rebuildCompound(b, slot, bodyTransform);
    else if (children)
        moveCompoundChildren(b);
    placeRigidBody(b, position, rotation, bodyTransform);
}

// Kind and mass are fixed when the rigid body is built, so a change in either forces a rebuild.
// Serials catch a different collider in the same slot. The size test comes first because it keeps
// the loop from indexing past builtFrom. shapeFor may replace a resized shape here, which then
// shows as a pointer mismatch.
bool PhysicsWorld::Impl::compoundStale(BodyEntry& b, bool children) {
    const Rigidbody& body = *b.body;
    bool rebuild = !b.compound || b.builtKinematic != body.isKinematic || b.builtMass != body.mass ||
                   (children && b.solids.size() != b.builtFrom.size());
    for (std::size_t i = 0; children && !rebuild && i < b.solids.size(); ++i)
        rebuild = colliders[b.solids[i]].serial != b.builtFrom[i] || !colliders[b.solids[i]].solid->btShape ||
                  b.compound->getChildShape(static_cast<int>(i)) != shapeFor(colliders[b.solids[i]]);
    return rebuild || (children && b.compound->getNumChildShapes() != static_cast<int>(b.solids.size()));
}

void PhysicsWorld::Impl::rebuildCompound(BodyEntry& b, int slot, const btTransform& bodyTransform) {
    const Rigidbody& body = *b.body;
    // Bullet must let go of the old rigid body before it and its compound are replaced below.
    if (b.inBullet) dynamics().removeRigidBody(b.rigid.get());
    b.inBullet = false;
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    b.builtFrom.clear();
    b.childPositions.clear();
    b.childRotations.clear();
    for (auto s : b.solids) {
        ColliderEntry& e = colliders[s];
        Vec3 localPosition = e.shape.center;   // a body's shapes are kept in its frame
        Quat localRotation = e.solid->rigidRotation;
        b.compound->addChildShape(rigidTransform(localPosition, localRotation), shapeFor(e));
        b.builtFrom.push_back(e.serial);
        b.childPositions.push_back(localPosition);
        b.childRotations.push_back(localRotation);
    }
    b.builtKinematic = body.isKinematic;
    b.builtMass = body.mass;
    bool dynamic = !body.isKinematic && body.mass > 0;
    btVector3 inertia(0, 0, 0);
    if (dynamic && !b.solids.empty()) b.compound->calculateLocalInertia(body.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? body.mass : 0, nullptr, b.compound.get(), inertia);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(-1);
    b.rigid->setUserIndex2(slot);
    b.rigid->setWorldTransform(bodyTransform);
    b.rigid->setInterpolationWorldTransform(bodyTransform);
    if (!dynamic) b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // The body never falls asleep, so velocities written by placeRigidBody take effect without
    // having to wake it.
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    // A body without solids stays out of Bullet; simulate integrates it by hand while inBullet is
    // false.
    if (!b.solids.empty()) {
        dynamics().addRigidBody(b.rigid.get(), dynamic ? kDynamicGroup : kFixedGroup,
                                dynamic ? (kDynamicGroup | kFixedGroup) : kDynamicGroup);
        b.inBullet = true;
    }
    // NaN compares unequal to everything, so the next placeRigidBody is sure to place the new
    // body.
    b.writtenPosition = Vec3(NAN);
}

void PhysicsWorld::Impl::moveCompoundChildren(BodyEntry& b) {
    bool changed = false;
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
        ColliderEntry& e = colliders[b.solids[i]];
        Vec3 localPosition = e.shape.center;
        Quat localRotation = e.solid->rigidRotation;
        // Float drift from moving the body is not worth an update.
        Vec3 moved = localPosition - b.childPositions[i];
        // The limit is a shift of about 0.00001: 0.000005 squares to 2.5e-11 and is skipped. The
        // stored pose stays the last one sent to Bullet, so tiny moves add up until they count.
        // The absolute value is there because q and -q are the same rotation.
        if (glm::dot(moved, moved) < 1e-10f && std::abs(glm::dot(localRotation, b.childRotations[i])) > 1 - 1e-7f)
            continue;
        b.childPositions[i] = localPosition;
        b.childRotations[i] = localRotation;
        // The false puts off recomputing the compound's bounds, which is done once after the loop.
        b.compound->updateChildTransform(static_cast<int>(i), rigidTransform(localPosition, localRotation), false);
        changed = true;
    }
    if (changed) b.compound->recalculateLocalAabb();
}

void PhysicsWorld::Impl::placeRigidBody(BodyEntry& b, Vec3 position, Quat rotation, const btTransform& bodyTransform) {
    const Rigidbody& body = *b.body;
    btRigidBody& rigid = *b.rigid;
    bool dynamic = !body.isKinematic && body.mass > 0;
    // An object still exactly where simulate left it keeps Bullet's own transform; any difference
    // means something else moved it since.
    if (!dynamic || position != b.writtenPosition || rotation != b.writtenRotation) {
        // Kinematic bodies follow their object; a dynamic one placed by game code is moved there.
        rigid.setWorldTransform(bodyTransform);
        rigid.setInterpolationWorldTransform(bodyTransform);
        if (b.inBullet) dynamics().updateSingleAabb(&rigid);
    }
    if (dynamic) {
        int f = body.constraints;
        // A factor of 0 locks an axis. Constraints 5, X and Z, give a linear factor of (0, 1, 0).
        rigid.setLinearFactor(btVector3(f & Rigidbody::freezePositionX ? 0 : 1, f & Rigidbody::freezePositionY ? 0 : 1,
                                        f & Rigidbody::freezePositionZ ? 0 : 1));
        rigid.setAngularFactor(btVector3(f & Rigidbody::freezeRotationX ? 0 : 1, f & Rigidbody::freezeRotationY ? 0 : 1,
                                         f & Rigidbody::freezeRotationZ ? 0 : 1));
        // Adding a body to the world gives it the world's gravity, so this has to come after
        // rebuildCompound for useGravity to hold.
        rigid.setGravity(body.useGravity ? bt(owner.gravity_) : btVector3(0, 0, 0));
        rigid.setLinearVelocity(bt(body.velocity_));
        rigid.setAngularVelocity(bt(body.angularVelocity_));
    }
}

// Moves the dynamic bodies by dt and writes the results to their objects. Passing 0 substeps makes
// Bullet take one step of exactly dt instead of splitting it into fixed ones.
void PhysicsWorld::Impl::simulate(float dt) {
    // Bodies with no solid collider are not in Bullet: integrate them here.
    for (auto& b : bodies) {
        if (!b.ref || b.inBullet) continue;
        Rigidbody& body = *b.body;
        if (body.isKinematic || body.mass <= 0) continue;
        // Velocity changes before position. From rest with gravity -9.81, dt 1/60 and no locks,
        // the speed becomes -0.1635 and the body drops 0.0027 in the same step.
        if (body.useGravity) body.setVelocity(body.velocity_ + owner.gravity_ * dt);
        body.object().setPosition(body.object().position() + body.velocity_ * dt);
    }
    // A world of triggers only (movers passing through zones) gives Bullet nothing to step.
    if (dt > 0 && bullet && bullet->dynamics.getNumCollisionObjects() > 0) bullet->dynamics.stepSimulation(dt, 0);
    for (auto& b : bodies) {
        if (!b.ref || !b.inBullet) continue;
        Rigidbody& body = *b.body;
        if (body.isKinematic || body.mass <= 0) continue;
        const btTransform& t = b.rigid->getWorldTransform();
        Vec3 p = vec(t.getOrigin());
        Quat q = glm::normalize(quat(t.getRotation()));
        body.object().setPosition(p);
        body.object().setRotation(q);
        // Read back rather than copied from p, since the object may round what it stores, and
        // placeRigidBody compares exactly.
        b.writtenPosition = body.object().position();
        b.writtenRotation = glm::normalize(body.object().rotation());
        body.velocity_ = vec(b.rigid->getLinearVelocity());
        body.angularVelocity_ = vec(b.rigid->getAngularVelocity());
    }
}

Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* object, int childIndex) {
    int fixedSlot = object->getUserIndex();
    if (fixedSlot >= 0) return colliders[fixedSlot].collider;
    int bodySlot = object->getUserIndex2();
    if (bodySlot < 0 || bodySlot >= static_cast<int>(bodies.size())) return nullptr;
    const BodyEntry& b = bodies[bodySlot];
    if (b.solids.empty()) return nullptr;
    // Child i of a compound is solids[i]. A hit that names no child, such as -1, is credited to
    // the first solid.
    if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size())) childIndex = 0;
    return colliders[b.solids[childIndex]].collider;
}

namespace {

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    int childIndex = -1;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self) {
        // The sweep poses as a dynamic object even for a kinematic body, because static and
        // kinematic objects accept only that group.
        m_collisionFilterGroup = kDynamicGroup;
        m_collisionFilterMask = kDynamicGroup | kFixedGroup;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self) return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitCollisionObject == self) return 1;
        btScalar fraction = ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        // For a compound, Bullet passes the child's number as the triangle index. It reports only
        // hits nearer than the best so far, so the last one stored belongs to the closest.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return fraction;
    }
};

}   // namespace

std::optional<SweepHit> PhysicsWorld::sweep(const Rigidbody& body, Vec3 direction, float maxDistance) {
    Impl& m = *impl_;
    Vec3 dir = normalizedOrZero(direction);
    // Written as a negated comparison so that a NaN distance is refused too. A negative slot means
    // the body is not registered.
    if (dir == Vec3(0) || !(maxDistance > 0) || body.slot_ < 0) return std::nullopt;
    // Game code may have moved things since the last step.
    m.syncShapes();
    // This also makes sure that every solid of the body has a Bullet shape, which the loop uses
    // unchecked.
    m.syncBullet(true);
    const Impl::BodyEntry& b = m.bodies[body.slot_];
    std::optional<SweepHit> best;
    for (auto slot : b.solids) {
        Impl::ColliderEntry& e = m.colliders[slot];
        // Bullet sweeps one convex shape at a time, so each solid goes separately, its pose lifted
        // from the body's frame to the world.
        btTransform from = Impl::rigidTransform(b.framePosition + b.frameAxes * e.shape.center,
                                                b.frameRotation * e.solid->rigidRotation);
        btTransform to = from;
        to.setOrigin(from.getOrigin() + bt(dir * maxDistance));
        SweepCallback callback(from.getOrigin(), to.getOrigin(), b.rigid.get());
        m.dynamics().convexSweepTest(e.solid->btShape.get(), from, to, callback, 0);
        if (!callback.hasHit()) continue;
        // The direction has unit length, so the fraction scales straight to a distance: 0.25 of 8
        // is 2. On a tie the earlier solid's hit stays.
        float distance = callback.m_closestHitFraction * maxDistance;
        if (best && best->distance <= distance) continue;
        Collider* hit = m.colliderOf(callback.m_hitCollisionObject, callback.childIndex);
        if (!hit) continue;
        best = SweepHit{hit, distance, vec(callback.m_hitPointWorld)};
    }
    return best;
}

}   // namespace platform
