// src/platform/physics/physics.cpp - the physics world: our contact finder, and Bullet for the
// dynamic bodies and the sweep tests.
//
// Contacts. Every step each registered collider's world shape is computed from its transform.
// Colliders are grouped into proxies, one per body (a crowd of leaders under one group body is one
// proxy) and one per collider without a body. Proxies meet through a sort-and-sweep along z (the
// roads run along z); inside a pair of proxies a large proxy answers through a grid over its own
// colliders built for this step only, so a trigger meets only the few leaders near it. Pairs
// within the gap kContactDistance form this step's contact set; pairs not in the previous step's
// set begin. Pairs are keyed by a serial given to each registration, so a collider that was
// removed, or made inactive and active again, and a slot reused by another collider never inherit
// old contacts.
//
// Bullet. Solid colliders only: each body is one btRigidBody with a compound shape of its solid
// colliders; each solid collider without a body is a static collision object. Kinematic and
// static objects sit in their own filter group that only dynamic bodies collide with.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/shapes.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

RUNNER_COMPONENT(Rigidbody);
RUNNER_COMPONENT(BoxCollider);
RUNNER_COMPONENT(SphereCollider);
RUNNER_COMPONENT(CapsuleCollider);

using physics_detail::Kind;
using physics_detail::WorldShape;

namespace {

PhysicsWorld* gCurrentPhysics = nullptr;

constexpr int kDynamicGroup = 1;
constexpr int kFixedGroup = 2;       // static and kinematic: they meet dynamic bodies only
constexpr int kMaxChain = 8;         // ancestors remembered to notice a re-parenting
constexpr std::size_t kGridThreshold = 16;   // proxies larger than this answer through a grid

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

Mat4 localMatrix(const SceneObject& o) {
    Mat4 m = glm::mat4_cast(o.localRotation());
    Vec3 s = o.localScale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(o.localPosition(), 1);
    return m;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct ColliderEntry {
        Ref<Collider> ref;
        Collider* collider = nullptr;      // valid while ref is alive
        std::uint32_t serial = 0;
        // Attached body, cached until the ancestor chain or the set of bodies changes.
        Ref<Rigidbody> body;
        const SceneObject* chain[kMaxChain] = {};
        int chainLength = -1;
        std::uint32_t bodyEpoch = 0;
        // This step.
        WorldShape shape;
        Vec3 rigidPosition{0};             // the shape's frame without scale, for Bullet
        Quat rigidRotation = identityQuat();
        bool trigger = false;
        int proxy = -1;
        // Bullet (solid colliders only).
        std::unique_ptr<btConvexShape> btShape;
        Vec4 btDims{-1};                  // the dimensions btShape was made with
        std::unique_ptr<btCollisionObject> fixedObject;   // a solid collider without a body
        int bodySlot = -1;                 // the body whose compound holds btShape
    };
    struct BodyEntry {
        Ref<Rigidbody> ref;
        Rigidbody* body = nullptr;
        std::vector<std::int32_t> solids;          // collider slots in compound order, this step
        std::vector<std::uint32_t> builtFrom;      // serials the compound was built from
        std::vector<Vec3> childPositions;          // each child's place in the body's frame
        std::vector<Quat> childRotations;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rigid;
        bool inBullet = false, builtKinematic = false;
        float builtMass = 0;
        Vec3 writtenPosition{NAN};                 // what the last write-back put on the object
        Quat writtenRotation{NAN, NAN, NAN, NAN};
    };
    struct Proxy {
        Vec3 lo{INFINITY}, hi{-INFINITY};
        std::vector<std::int32_t> members;
        // Grid over the members (large proxies), built on first use in a step.
        bool gridBuilt = false;
        float cell = 1;
        int nx = 0, nz = 0;
        std::vector<std::int32_t> cellStart, cellItems;
    };
    struct Pair {
        std::uint64_t key;
        std::int32_t a, b;   // collider slots, a with the lower serial
        friend bool operator<(const Pair& x, const Pair& y) { return x.key < y.key; }
    };

    PhysicsWorld& owner;
    std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());

    std::vector<ColliderEntry> colliders;
    std::vector<std::int32_t> freeColliders;
    std::vector<BodyEntry> bodies;
    std::vector<std::int32_t> freeBodies;
    std::vector<std::unique_ptr<btConvexShape>> retiredShapes;   // may still sit in a compound until the next sync
    std::uint32_t nextSerial = 1;
    std::uint32_t bodyEpoch = 1;

    std::vector<Proxy> proxies;               // the first proxyCount are this step's
    std::size_t proxyCount = 0;
    std::vector<std::int32_t> gridCells;
    std::vector<std::int32_t> bodyProxy;      // body slot -> proxy this step
    std::vector<std::pair<float, std::int32_t>> sweepOrder;
    std::vector<Pair> current, previous;

    explicit Impl(PhysicsWorld& o) : owner(o) {
        dynamics->setGravity(bt(o.gravity_));
    }
    ~Impl() {
        for (auto& b : bodies) if (b.inBullet) dynamics->removeRigidBody(b.rigid.get());
        for (auto& c : colliders) if (c.fixedObject) dynamics->removeCollisionObject(c.fixedObject.get());
    }

    // ---- registration -----------------------------------------------------------------
    void add(Collider& c) {
        if (c.slot_ >= 0) return;
        std::int32_t slot;
        if (!freeColliders.empty()) { slot = freeColliders.back(); freeColliders.pop_back(); }
        else { slot = static_cast<std::int32_t>(colliders.size()); colliders.emplace_back(); }
        ColliderEntry& e = colliders[slot];
        e = ColliderEntry{};
        e.ref = &c;
        e.collider = &c;
        e.serial = nextSerial++;
        c.slot_ = slot;
    }
    void releaseCollider(std::int32_t slot) {
        ColliderEntry& e = colliders[slot];
        if (e.fixedObject) dynamics->removeCollisionObject(e.fixedObject.get());
        e.fixedObject.reset();
        if (e.btShape) retiredShapes.push_back(std::move(e.btShape));
        e.ref = nullptr;
        e.collider = nullptr;
        e.serial = 0;
        freeColliders.push_back(slot);
    }
    void remove(Collider& c) {
        if (c.slot_ < 0 || c.slot_ >= static_cast<std::int32_t>(colliders.size())) return;
        releaseCollider(c.slot_);
        c.slot_ = -1;
    }
    void add(Rigidbody& b) {
        if (b.slot_ >= 0) return;
        std::int32_t slot;
        if (!freeBodies.empty()) { slot = freeBodies.back(); freeBodies.pop_back(); }
        else { slot = static_cast<std::int32_t>(bodies.size()); bodies.emplace_back(); }
        bodies[slot] = BodyEntry{};
        bodies[slot].ref = &b;
        bodies[slot].body = &b;
        b.slot_ = slot;
        ++bodyEpoch;
    }
    void releaseBody(std::int32_t slot) {
        BodyEntry& e = bodies[slot];
        if (e.inBullet) dynamics->removeRigidBody(e.rigid.get());
        e = BodyEntry{};
        freeBodies.push_back(slot);
        ++bodyEpoch;
    }
    void remove(Rigidbody& b) {
        if (b.slot_ < 0 || b.slot_ >= static_cast<std::int32_t>(bodies.size())) return;
        releaseBody(b.slot_);
        b.slot_ = -1;
    }

    // ---- world shapes ------------------------------------------------------------------
    // Computes every collider's world shape and attached body. Colliders of one parent (the
    // leaders of a holder) share one parent matrix.
    void syncShapes() {
        const SceneObject* cachedParent = nullptr;
        Mat4 parentMatrix(1);
        Quat parentRotation = identityQuat();
        Vec3 parentScale{1};
        bool haveParent = false;
        for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
            ColliderEntry& e = colliders[slot];
            if (!e.serial) continue;
            if (!e.ref) { releaseCollider(static_cast<std::int32_t>(slot)); continue; }   // its world went away
            Collider& c = *e.collider;
            const SceneObject& o = c.object();
            const SceneObject* parent = o.parent();
            if (!haveParent || parent != cachedParent) {
                cachedParent = parent;
                parentMatrix = parent ? parent->localToWorld() : Mat4(1);
                parentRotation = parent ? parent->rotation() : identityQuat();
                parentScale = parent ? parent->lossyScale() : Vec3(1);
                haveParent = true;
            }
            refreshBody(e, o);
            e.trigger = c.isTrigger;

            Vec3 localScale = o.localScale();
            Quat localRotation = o.localRotation();
            Vec3 scale = glm::abs(parentScale * localScale);
            Quat rotation = parentRotation * localRotation;
            glm::mat3 axes = glm::mat3_cast(rotation);
            WorldShape& s = e.shape;
            s.axis[0] = axes[0];
            s.axis[1] = axes[1];
            s.axis[2] = axes[2];
            s.center = Vec3(parentMatrix * Vec4(o.localPosition() + localRotation * (localScale * c.center), 1));
            switch (c.shape()) {
                case Collider::Shape::box:
                    s.kind = Kind::box;
                    s.half = glm::abs(static_cast<BoxCollider&>(c).size * scale) * 0.5f;
                    break;
                case Collider::Shape::sphere:
                    s.kind = Kind::sphere;
                    s.radius = std::abs(static_cast<SphereCollider&>(c).radius) * std::max({scale.x, scale.y, scale.z});
                    break;
                case Collider::Shape::capsule: {
                    auto& cap = static_cast<CapsuleCollider&>(c);
                    s.kind = Kind::capsule;
                    s.radius = std::abs(cap.radius) * std::max(scale.x, scale.z);
                    s.halfSegment = std::max(0.0f, std::abs(cap.height) * scale.y * 0.5f - s.radius);
                    break;
                }
            }
            physics_detail::computeBounds(s);
            e.rigidPosition = s.center;
            e.rigidRotation = rotation;
        }
    }

    void refreshBody(ColliderEntry& e, const SceneObject& o) {
        bool same = e.chainLength >= 0 && e.bodyEpoch == bodyEpoch;
        int n = 0;
        for (const SceneObject* p = &o; p && same; p = p->parent(), ++n)
            same = n < kMaxChain && e.chain[n] == p;
        if (same && n == e.chainLength) return;
        e.body = o.getComponentInParent<Rigidbody>();
        // A body that is not registered (disabled, or on an inactive object) holds no colliders.
        if (e.body && e.body->slot_ < 0) e.body = nullptr;
        e.bodyEpoch = bodyEpoch;
        n = 0;
        for (const SceneObject* p = &o; p; p = p->parent(), ++n) {
            if (n == kMaxChain) { n = -1; break; }   // too deep to remember: look again every step
            e.chain[n] = p;
        }
        e.chainLength = n;
    }

    // ---- contacts -----------------------------------------------------------------------
    int newProxy() {
        if (proxyCount == proxies.size()) proxies.emplace_back();
        Proxy& p = proxies[proxyCount];
        p.lo = Vec3(INFINITY);
        p.hi = Vec3(-INFINITY);
        p.members.clear();
        p.gridBuilt = false;
        return static_cast<int>(proxyCount++);
    }

    void buildProxies() {
        proxyCount = 0;
        bodyProxy.assign(bodies.size(), -1);
        for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
            ColliderEntry& e = colliders[slot];
            if (!e.serial) continue;
            int p;
            Rigidbody* body = e.body.get();
            if (body && body->slot_ >= 0) {
                int& bp = bodyProxy[body->slot_];
                if (bp < 0) bp = newProxy();
                p = bp;
            } else {
                p = newProxy();
            }
            e.proxy = p;
            Proxy& px = proxies[p];
            px.members.push_back(static_cast<std::int32_t>(slot));
            px.lo = glm::min(px.lo, e.shape.lo);
            px.hi = glm::max(px.hi, e.shape.hi);
        }
    }

    void buildGrid(Proxy& px) {
        px.gridBuilt = true;
        float largest = 0.25f;
        for (auto m : px.members) {
            Vec3 ext = colliders[m].shape.hi - colliders[m].shape.lo;
            largest = std::max({largest, ext.x, ext.z});
        }
        Vec3 span = px.hi - px.lo;
        float cell = largest;
        // Keep the grid at most a few cells per member.
        while ((span.x / cell + 1) * (span.z / cell + 1) > 4.0f * px.members.size() + 16) cell *= 2;
        px.cell = cell;
        px.nx = static_cast<int>(span.x / cell) + 1;
        px.nz = static_cast<int>(span.z / cell) + 1;
        px.cellStart.assign(static_cast<std::size_t>(px.nx) * px.nz + 1, 0);
        px.cellItems.resize(px.members.size());
        auto cellOf = [&](std::int32_t m) {
            Vec3 c = (colliders[m].shape.lo + colliders[m].shape.hi) * 0.5f;
            int ix = std::clamp(static_cast<int>((c.x - px.lo.x) / cell), 0, px.nx - 1);
            int iz = std::clamp(static_cast<int>((c.z - px.lo.z) / cell), 0, px.nz - 1);
            return iz * px.nx + ix;
        };
        gridCells.resize(px.members.size());
        // Counting sort: count per cell, running sums give each cell's end, filling from the back
        // brings every entry down to its cell's start.
        for (std::size_t i = 0; i < px.members.size(); ++i) ++px.cellStart[gridCells[i] = cellOf(px.members[i])];
        for (std::size_t i = 1; i + 1 < px.cellStart.size(); ++i) px.cellStart[i] += px.cellStart[i - 1];
        px.cellStart.back() = static_cast<std::int32_t>(px.members.size());
        for (std::size_t i = px.members.size(); i-- > 0;) px.cellItems[--px.cellStart[gridCells[i]]] = px.members[i];
    }

    static bool boundsMeet(const WorldShape& a, const WorldShape& b) {
        constexpr float g = kContactDistance;
        return a.lo.x <= b.hi.x + g && b.lo.x <= a.hi.x + g && a.lo.y <= b.hi.y + g && b.lo.y <= a.hi.y + g &&
               a.lo.z <= b.hi.z + g && b.lo.z <= a.hi.z + g;
    }

    void testPair(std::int32_t a, std::int32_t b) {
        const ColliderEntry& ea = colliders[a];
        const ColliderEntry& eb = colliders[b];
        if (!boundsMeet(ea.shape, eb.shape)) return;
        if (&ea.collider->object() == &eb.collider->object()) return;   // one object's own shapes never meet
        if (!physics_detail::withinGap(ea.shape, eb.shape, kContactDistance)) return;
        if (ea.serial > eb.serial) std::swap(a, b);
        current.push_back({(std::uint64_t(colliders[a].serial) << 32) | colliders[b].serial, a, b});
    }

    // Every member of `small` against the members of the grid of `large` near it.
    void testAgainstGrid(const Proxy& small, Proxy& large) {
        if (!large.gridBuilt) buildGrid(large);
        float reach = large.cell * 0.5f + kContactDistance;
        for (auto m : small.members) {
            const WorldShape& s = colliders[m].shape;
            if (s.hi.x < large.lo.x - kContactDistance || s.lo.x > large.hi.x + kContactDistance ||
                s.hi.z < large.lo.z - kContactDistance || s.lo.z > large.hi.z + kContactDistance ||
                s.hi.y < large.lo.y - kContactDistance || s.lo.y > large.hi.y + kContactDistance)
                continue;
            int x0 = std::max(0, static_cast<int>(std::floor((s.lo.x - reach - large.lo.x) / large.cell)));
            int x1 = std::min(large.nx - 1, static_cast<int>(std::floor((s.hi.x + reach - large.lo.x) / large.cell)));
            int z0 = std::max(0, static_cast<int>(std::floor((s.lo.z - reach - large.lo.z) / large.cell)));
            int z1 = std::min(large.nz - 1, static_cast<int>(std::floor((s.hi.z + reach - large.lo.z) / large.cell)));
            for (int iz = z0; iz <= z1; ++iz)
                for (int ix = x0; ix <= x1; ++ix) {
                    int cell = iz * large.nx + ix;
                    for (int k = large.cellStart[cell]; k < large.cellStart[cell + 1]; ++k) testPair(m, large.cellItems[k]);
                }
        }
    }

    void testProxies(int pa, int pb) {
        Proxy* a = &proxies[pa];
        Proxy* b = &proxies[pb];
        if (a->members.size() > b->members.size()) std::swap(a, b);
        if (b->members.size() > kGridThreshold) { testAgainstGrid(*a, *b); return; }
        for (auto ma : a->members)
            for (auto mb : b->members) testPair(ma, mb);
    }

    void findContacts() {
        buildProxies();
        current.clear();
        sweepOrder.clear();
        for (std::size_t i = 0; i < proxyCount; ++i) sweepOrder.emplace_back(proxies[i].lo.z, static_cast<std::int32_t>(i));
        std::sort(sweepOrder.begin(), sweepOrder.end());
        for (std::size_t i = 0; i < sweepOrder.size(); ++i) {
            const Proxy& a = proxies[sweepOrder[i].second];
            for (std::size_t j = i + 1; j < sweepOrder.size(); ++j) {
                if (sweepOrder[j].first > a.hi.z + kContactDistance) break;
                const Proxy& b = proxies[sweepOrder[j].second];
                if (a.lo.x > b.hi.x + kContactDistance || b.lo.x > a.hi.x + kContactDistance ||
                    a.lo.y > b.hi.y + kContactDistance || b.lo.y > a.hi.y + kContactDistance)
                    continue;
                testProxies(sweepOrder[i].second, sweepOrder[j].second);
            }
        }
        std::sort(current.begin(), current.end());
    }

    struct Begin { Ref<Collider> a, b; };

    void collectBegins(std::vector<Begin>& begins) {
        // Both lists are sorted by key: walk them together.
        std::size_t j = 0;
        for (const Pair& p : current) {
            while (j < previous.size() && previous[j].key < p.key) ++j;
            if (j < previous.size() && previous[j].key == p.key) continue;
            begins.push_back({colliders[p.a].ref, colliders[p.b].ref});
        }
        std::swap(previous, current);
    }

    // ---- Bullet -------------------------------------------------------------------------
    btConvexShape* shapeFor(ColliderEntry& e) {
        const WorldShape& s = e.shape;
        Vec4 dims = s.kind == Kind::box ? Vec4(s.half, 0) : Vec4(s.radius, s.halfSegment, 0, float(int(s.kind)));
        if (e.btShape && dims == e.btDims) return e.btShape.get();
        if (e.btShape) retiredShapes.push_back(std::move(e.btShape));
        switch (s.kind) {
            case Kind::box: e.btShape = std::make_unique<btBoxShape>(bt(s.half)); break;
            case Kind::sphere: e.btShape = std::make_unique<btSphereShape>(s.radius); break;
            case Kind::capsule: e.btShape = std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment); break;
        }
        e.btShape->setUserPointer(&e);
        e.btDims = dims;
        if (e.fixedObject) e.fixedObject->setCollisionShape(e.btShape.get());
        return e.btShape.get();
    }

    static btTransform rigidTransform(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }

    // Brings Bullet's solid objects to the colliders' and bodies' current places.
    // `children`: also bring each body's compound up to date with its colliders. Without dynamic
    // bodies and sweeps nothing reads a kinematic body's children, and a crowd has a thousand.
    void syncBullet(bool children) {
        for (auto& b : bodies) b.solids.clear();
        for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
            ColliderEntry& e = colliders[slot];
            if (!e.serial) continue;
            Rigidbody* body = e.body.get();
            bool solid = !e.trigger;
            if (body && solid) {
                bodies[body->slot_].solids.push_back(static_cast<std::int32_t>(slot));
                if (e.fixedObject) { dynamics->removeCollisionObject(e.fixedObject.get()); e.fixedObject.reset(); }
                continue;
            }
            if (!solid || body) {
                if (e.fixedObject) { dynamics->removeCollisionObject(e.fixedObject.get()); e.fixedObject.reset(); }
                continue;
            }
            btConvexShape* shape = shapeFor(e);
            btTransform t = rigidTransform(e.rigidPosition, e.rigidRotation);
            if (!e.fixedObject) {
                e.fixedObject = std::make_unique<btCollisionObject>();
                e.fixedObject->setCollisionShape(shape);
                e.fixedObject->setUserPointer(nullptr);
                e.fixedObject->setUserIndex(static_cast<int>(slot));
                e.fixedObject->setUserIndex2(-1);
                e.fixedObject->setWorldTransform(t);
                dynamics->addCollisionObject(e.fixedObject.get(), kFixedGroup, kDynamicGroup);
            } else if (!(e.fixedObject->getWorldTransform() == t)) {
                e.fixedObject->setWorldTransform(t);
                dynamics->updateSingleAabb(e.fixedObject.get());
            }
        }
        for (std::size_t slot = 0; slot < bodies.size(); ++slot) {
            BodyEntry& b = bodies[slot];
            if (!b.ref) { if (b.body) releaseBody(static_cast<std::int32_t>(slot)); continue; }
            syncBody(b, static_cast<int>(slot), children);
        }
        if (children) retiredShapes.clear();   // no compound holds them any more
    }

    void syncBody(BodyEntry& b, int slot, bool children) {
        Rigidbody& body = *b.body;
        SceneObject& o = body.object();
        Vec3 position = o.position();
        Quat rotation = glm::normalize(o.rotation());
        Quat inverseRotation = glm::conjugate(rotation);
        btTransform bodyTransform = rigidTransform(position, rotation);
        bool dynamicNow = !body.isKinematic && body.mass > 0;
        children = children || dynamicNow || !b.compound;

        bool rebuild = !b.compound || b.builtKinematic != body.isKinematic || b.builtMass != body.mass ||
                       (children && b.solids.size() != b.builtFrom.size());
        for (std::size_t i = 0; children && !rebuild && i < b.solids.size(); ++i)
            rebuild = colliders[b.solids[i]].serial != b.builtFrom[i] || colliders[b.solids[i]].btShape.get() == nullptr ||
                      b.compound->getChildShape(static_cast<int>(i)) != shapeFor(colliders[b.solids[i]]);
        rebuild = rebuild || (children && b.compound->getNumChildShapes() != static_cast<int>(b.solids.size()));
        if (rebuild) {
            if (b.inBullet) dynamics->removeRigidBody(b.rigid.get());
            b.inBullet = false;
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
            b.builtFrom.clear();
            b.childPositions.clear();
            b.childRotations.clear();
            for (auto s : b.solids) {
                ColliderEntry& e = colliders[s];
                Vec3 localPosition = inverseRotation * (e.rigidPosition - position);
                Quat localRotation = inverseRotation * e.rigidRotation;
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
            b.rigid->setActivationState(DISABLE_DEACTIVATION);
            if (!b.solids.empty()) {
                dynamics->addRigidBody(b.rigid.get(), dynamic ? kDynamicGroup : kFixedGroup,
                                       dynamic ? (kDynamicGroup | kFixedGroup) : kDynamicGroup);
                b.inBullet = true;
            }
            b.writtenPosition = Vec3(NAN);
        } else if (children) {
            bool changed = false;
            for (std::size_t i = 0; i < b.solids.size(); ++i) {
                ColliderEntry& e = colliders[b.solids[i]];
                Vec3 localPosition = inverseRotation * (e.rigidPosition - position);
                Quat localRotation = inverseRotation * e.rigidRotation;
                // Float drift from moving the body is not worth an update.
                Vec3 moved = localPosition - b.childPositions[i];
                if (glm::dot(moved, moved) < 1e-10f && std::abs(glm::dot(localRotation, b.childRotations[i])) > 1 - 1e-7f)
                    continue;
                b.childPositions[i] = localPosition;
                b.childRotations[i] = localRotation;
                b.compound->updateChildTransform(static_cast<int>(i), rigidTransform(localPosition, localRotation), false);
                changed = true;
            }
            if (changed) b.compound->recalculateLocalAabb();
        }
        btRigidBody& rigid = *b.rigid;
        bool dynamic = !body.isKinematic && body.mass > 0;
        if (!dynamic || position != b.writtenPosition || rotation != b.writtenRotation) {
            // Kinematic bodies follow their object; a dynamic one placed by game code is moved there.
            rigid.setWorldTransform(bodyTransform);
            rigid.setInterpolationWorldTransform(bodyTransform);
            if (b.inBullet) dynamics->updateSingleAabb(&rigid);
        }
        if (dynamic) {
            int f = body.constraints;
            rigid.setLinearFactor(btVector3(f & Rigidbody::freezePositionX ? 0 : 1, f & Rigidbody::freezePositionY ? 0 : 1,
                                            f & Rigidbody::freezePositionZ ? 0 : 1));
            rigid.setAngularFactor(btVector3(f & Rigidbody::freezeRotationX ? 0 : 1, f & Rigidbody::freezeRotationY ? 0 : 1,
                                             f & Rigidbody::freezeRotationZ ? 0 : 1));
            rigid.setGravity(body.useGravity ? bt(owner.gravity_) : btVector3(0, 0, 0));
            rigid.setLinearVelocity(bt(body.velocity_));
            rigid.setAngularVelocity(bt(body.angularVelocity_));
        }
    }

    void simulate(float dt) {
        // Bodies with no solid collider are not in Bullet: integrate them here.
        for (auto& b : bodies) {
            if (!b.ref || b.inBullet) continue;
            Rigidbody& body = *b.body;
            if (body.isKinematic || body.mass <= 0) continue;
            if (body.useGravity) body.setVelocity(body.velocity_ + owner.gravity_ * dt);
            body.object().setPosition(body.object().position() + body.velocity_ * dt);
        }
        if (dt > 0) dynamics->stepSimulation(dt, 0);
        for (auto& b : bodies) {
            if (!b.ref || !b.inBullet) continue;
            Rigidbody& body = *b.body;
            if (body.isKinematic || body.mass <= 0) continue;
            const btTransform& t = b.rigid->getWorldTransform();
            Vec3 p = vec(t.getOrigin());
            Quat q = glm::normalize(quat(t.getRotation()));
            body.object().setPosition(p);
            body.object().setRotation(q);
            b.writtenPosition = body.object().position();
            b.writtenRotation = glm::normalize(body.object().rotation());
            body.velocity_ = vec(b.rigid->getLinearVelocity());
            body.angularVelocity_ = vec(b.rigid->getAngularVelocity());
        }
    }

    // Maps a Bullet hit back to the collider it stands for.
    Collider* colliderOf(const btCollisionObject* object, int childIndex) {
        int fixedSlot = object->getUserIndex();
        if (fixedSlot >= 0) return colliders[fixedSlot].collider;
        int bodySlot = object->getUserIndex2();
        if (bodySlot < 0 || bodySlot >= static_cast<int>(bodies.size())) return nullptr;
        const BodyEntry& b = bodies[bodySlot];
        if (b.solids.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size())) childIndex = 0;
        return colliders[b.solids[childIndex]].collider;
    }
};

// ---- components ------------------------------------------------------------------------
Rigidbody* Collider::attachedBody() const { return object().getComponentInParent<Rigidbody>(); }

Vec3 Collider::worldCenter() const { return Vec3(object().localToWorld() * Vec4(center, 1)); }

void Collider::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) w->add(*this);
}
void Collider::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) w->remove(*this);
}

void Rigidbody::setVelocity(Vec3 v) {
    int f = constraints;
    if (!(f & freezePositionX)) velocity_.x = v.x;
    if (!(f & freezePositionY)) velocity_.y = v.y;
    if (!(f & freezePositionZ)) velocity_.z = v.z;
}

void Rigidbody::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) w->add(*this);
}
void Rigidbody::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) w->remove(*this);
}

std::optional<SweepHit> Rigidbody::sweepTest(Vec3 direction, float maxDistance) const {
    PhysicsWorld* w = PhysicsWorld::current();
    if (!w || !isActiveAndEnabled()) return std::nullopt;
    return w->sweep(*this, direction, maxDistance);
}

// ---- the world -------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)), previous_(gCurrentPhysics) {
    gCurrentPhysics = this;
    // Pick up what was enabled before this world existed.
    std::vector<Rigidbody*> bodies;
    world.findAll(bodies);
    for (auto* b : bodies) add(*b);
    std::vector<Collider*> colliders;
    world.findAll(colliders);
    for (auto* c : colliders) add(*c);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& e : impl_->colliders) if (Collider* c = e.ref.get()) c->slot_ = -1;
    for (auto& b : impl_->bodies) if (Rigidbody* r = b.ref.get()) r->slot_ = -1;
    if (gCurrentPhysics == this) gCurrentPhysics = previous_;
}

PhysicsWorld* PhysicsWorld::current() { return gCurrentPhysics; }

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->dynamics->setGravity(bt(g));
}

void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::add(Rigidbody& b) { impl_->add(b); }
void PhysicsWorld::remove(Rigidbody& b) { impl_->remove(b); }

std::size_t PhysicsWorld::contactCount() const { return impl_->previous.size(); }

bool PhysicsWorld::touching(const Collider& a, const Collider& b) const {
    if (a.slot_ < 0 || b.slot_ < 0) return false;
    std::uint32_t sa = impl_->colliders[a.slot_].serial, sb = impl_->colliders[b.slot_].serial;
    if (sa > sb) std::swap(sa, sb);
    std::uint64_t key = (std::uint64_t(sa) << 32) | sb;
    const auto& list = impl_->previous;
    auto it = std::lower_bound(list.begin(), list.end(), Impl::Pair{key, 0, 0});
    return it != list.end() && it->key == key;
}

namespace {

// Calls `call` on every enabled component of the object and of the body's object (once each),
// over a snapshot: calls may add, remove or deactivate anything.
template <class F>
void deliver(Collider& self, Rigidbody* body, F&& call) {
    std::vector<Ref<Component>> targets;
    for (auto& c : self.object().components()) targets.emplace_back(c.get());
    if (body && &body->object() != &self.object())
        for (auto& c : body->object().components()) targets.emplace_back(c.get());
    for (auto& t : targets) {
        Component* c = t.get();
        if (c && c->isActiveAndEnabled() && !dynamic_cast<Collider*>(c) && !dynamic_cast<Rigidbody*>(c)) call(*c);
    }
}

}  // namespace

void PhysicsWorld::step(float dt) {
    Impl& m = *impl_;
    m.syncShapes();
    bool anyDynamic = false;
    for (auto& b : m.bodies) anyDynamic = anyDynamic || (b.ref && !b.body->isKinematic && b.body->mass > 0);
    m.syncBullet(anyDynamic);
    m.simulate(dt);
    // Dynamic bodies have moved: their colliders' shapes follow before contacts are found.
    if (anyDynamic) m.syncShapes();
    m.findContacts();
    std::vector<Impl::Begin> begins;
    m.collectBegins(begins);
    for (auto& begin : begins) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? begin.a : begin.b).get();
            Collider* other = (side == 0 ? begin.b : begin.a).get();
            // An earlier call this step may have removed or deactivated either side.
            if (!self || !other || !self->isActiveAndEnabled() || !other->isActiveAndEnabled()) break;
            Rigidbody* selfBody = self->attachedBody();
            if (self->isTrigger || other->isTrigger) {
                deliver(*self, selfBody, [&](Component& c) { c.onTriggerEnter(*other); });
            } else {
                Collision collision;
                collision.collider = other;
                collision.body = other->attachedBody();
                collision.relativeVelocity = (collision.body ? collision.body->velocity() : Vec3(0)) -
                                             (selfBody ? selfBody->velocity() : Vec3(0));
                deliver(*self, selfBody, [&](Component& c) { c.onCollisionEnter(collision); });
            }
        }
    }
}

namespace {

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    int childIndex = -1;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self) {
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
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return fraction;
    }
};

}  // namespace

std::optional<SweepHit> PhysicsWorld::sweep(const Rigidbody& body, Vec3 direction, float maxDistance) {
    Impl& m = *impl_;
    Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0) || !(maxDistance > 0) || body.slot_ < 0) return std::nullopt;
    // Game code may have moved things since the last step.
    m.syncShapes();
    m.syncBullet(true);
    const Impl::BodyEntry& b = m.bodies[body.slot_];
    std::optional<SweepHit> best;
    for (auto slot : b.solids) {
        Impl::ColliderEntry& e = m.colliders[slot];
        btTransform from = Impl::rigidTransform(e.rigidPosition, e.rigidRotation);
        btTransform to = from;
        to.setOrigin(from.getOrigin() + bt(dir * maxDistance));
        SweepCallback callback(from.getOrigin(), to.getOrigin(), b.rigid.get());
        m.dynamics->convexSweepTest(e.btShape.get(), from, to, callback, 0);
        if (!callback.hasHit()) continue;
        float distance = callback.m_closestHitFraction * maxDistance;
        if (best && best->distance <= distance) continue;
        Collider* hit = m.colliderOf(callback.m_hitCollisionObject, callback.childIndex);
        if (!hit) continue;
        best = SweepHit{hit, distance, vec(callback.m_hitPointWorld)};
    }
    return best;
}

}  // namespace platform
