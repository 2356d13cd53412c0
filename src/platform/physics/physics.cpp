// src/platform/physics/physics.cpp - the physics world: our contact finder, and Bullet for the
// dynamic bodies and the sweep tests.
//
// Contacts. Colliders are grouped into proxies, one per body (a crowd of leaders under one group
// body is one proxy) and one per collider without a body. A body keeps its colliders' shapes, their
// bounds and a grid over them in its own frame (position and rotation); every step only checks
// what each shape is made from and remakes the few that changed, so a walking group costs one
// frame per step; while nothing below a body's object changed (its change counters say so), only
// its colliders' own fields are checked, and the leaders' objects are not read at all. Shapes
// without a body are made in the world every step. Proxies meet through a sort-and-sweep along z
// (the roads run along z); inside a pair the smaller side is taken into the larger body's frame and
// a large body answers through its grid, so a trigger meets only the few leaders near it. Pairs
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
#include <cstring>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/shapes.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

using physics_detail::Kind;
using physics_detail::WorldShape;

namespace {

PhysicsWorld* gCurrentPhysics = nullptr;

constexpr int kDynamicGroup = 1;
constexpr int kFixedGroup = 2;   // static and kinematic: they meet dynamic bodies only
constexpr int kMaxChain = 8;   // ancestors remembered to notice a re-parenting
constexpr std::size_t kGridThreshold = 16;   // proxies larger than this answer through a grid
constexpr std::size_t kLookahead = 4;   // colliders fetched ahead of the one being synced

// Entries in fixed-size chunks: a growing crowd never copies them all into a buffer twice as
// large, nor keeps half of one unused.
template <class T, std::size_t kChunk = 256> class ChunkedVector {
public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    T& emplace_back() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
        return (*this)[size_++];
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}   // namespace

struct PhysicsWorld::Impl {
    // A placement relative to a body's object: the composed local placements of the objects
    // between the body and a collider's object (identity for the body's object itself).
    struct Relative {
        glm::mat3 linear{1};
        Vec3 translation{0};
        Quat rotation = identityQuat();
        Vec3 scale{1};
        friend bool operator==(const Relative&, const Relative&) = default;
    };
    // Everything a body-frame shape is made from. Values that compare equal make the same shape
    // (0 and -0 at most flip a sign of zero); a NaN never compares equal and remakes it each step.
    struct ShapeInputs {
        Vec3 position{0};   // the collider object's local placement
        Quat rotation = identityQuat();
        Vec3 scale{0};
        Vec3 center{0};   // the collider's own centre and dimensions
        Vec4 dims{0};
        std::uint32_t basis = 0;   // the body's basis version
        std::uint32_t parent = 0;   // the version of the parent's placement in the body
        bool operator==(const ShapeInputs&) const = default;
    };
    // The placement of a parent of body colliders relative to its body, with a version that
    // changes whenever the placement does. Versions are never reused.
    struct ParentRecord {
        Relative placement;
        std::uint32_t version = 0;
    };
    struct ColliderEntry {
        // Read every step.
        std::uint32_t serial = 0;
        std::int32_t memberOf = -1;   // body slot, or -1
        Ref<Collider> ref;
        Collider* collider = nullptr;   // valid while ref is alive
        const SceneObject* object = nullptr;   // the collider's, for prefetching only
        bool trigger = false;
        bool shapeMade = false;
        // Attached body, cached until the ancestor chain or the set of bodies changes.
        int chainLength = -1;
        std::uint32_t bodyEpoch = 0;
        Ref<Rigidbody> body;
        const SceneObject* chain[kMaxChain] = {};
        ShapeInputs madeFrom;   // what the body-frame shape was made from
        // The shape: in the frame of the body it belongs to (memberOf), or in the world for a
        // collider without a body. A body's shapes are remade only when what they are made of
        // changes, so a group that walks costs one frame per step, not one per leader.
        WorldShape shape;
        Vec3 rigidPosition{0};   // the shape's frame without scale, for Bullet
        Quat rigidRotation = identityQuat();
        // Bullet (solid colliders only).
        std::unique_ptr<btConvexShape> btShape;
        Vec4 btDims{-1};   // the dimensions btShape was made with
        std::unique_ptr<btCollisionObject> fixedObject;   // a solid collider without a body
        int bodySlot = -1;   // the body whose compound holds btShape
    };
    // A grid over the x and z of a set of shapes, in their own frame.
    struct Grid {
        bool built = false;
        float cell = 1;
        int nx = 0, nz = 0;
        std::vector<std::int32_t> cellStart, cellItems;
    };
    struct BodyEntry {
        Ref<Rigidbody> ref;
        Rigidbody* body = nullptr;
        // This step's frame: the object's world position and rotation; `basis` takes a point of
        // the object's local space, relative to its origin, into that frame (scale included).
        Vec3 framePosition{0};
        Quat frameRotation = identityQuat();
        glm::mat3 frameAxes{1};
        glm::mat3 basis{NAN};
        Vec3 lossyScale{NAN};
        std::uint32_t basisVersion = 0;   // changes whenever basis or lossyScale do
        // What the member shapes were last brought up to date against. While nothing below the
        // body's object has moved or been re-parented, its basis is the same and no body came or
        // went, a member's shape can only change through its collider's own fields: such a body
        // is quiet, and its members' objects are not read.
        bool checked = false, quiet = false;
        std::uint64_t checkedBelow = 0;
        std::uint32_t checkedBasis = 0, checkedEpoch = 0;
        // The colliders attached (slots in slot order), their bounds in the body frame and a grid.
        std::vector<std::int32_t> members;
        bool membersChanged = true, shapesChanged = true;
        Vec3 lo{INFINITY}, hi{-INFINITY};
        Grid grid;
        // Bullet.
        std::vector<std::int32_t> solids;   // collider slots in compound order, this step
        std::vector<std::uint32_t> builtFrom;   // serials the compound was built from
        std::vector<Vec3> childPositions;   // each child's place in the body's frame
        std::vector<Quat> childRotations;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rigid;
        bool inBullet = false, builtKinematic = false;
        float builtMass = 0;
        Vec3 writtenPosition{NAN};   // what the last write-back put on the object
        Quat writtenRotation{NAN, NAN, NAN, NAN};
    };
    // One entry of the broadphase: a body with its colliders, or one collider without a body.
    struct Proxy {
        Vec3 lo, hi;   // world bounds
        std::int32_t body, collider;   // exactly one is >= 0
    };
    struct Begin {
        Ref<Collider> a, b;
    };
    struct Pair {
        std::uint64_t key;
        std::int32_t a, b;   // collider slots, a with the lower serial
        friend bool operator<(const Pair& x, const Pair& y) { return x.key < y.key; }
    };

    PhysicsWorld& owner;
    // Bullet's default pools hold 4,096 manifolds and algorithms (about 4 MB) up front; our solid
    // contacts are a few walls and obstacles, and a pool that runs out falls back to the heap.
    static btDefaultCollisionConstructionInfo smallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 128;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }
    std::unique_ptr<btDefaultCollisionConfiguration> config =
        std::make_unique<btDefaultCollisionConfiguration>(smallPools());
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver =
        std::make_unique<btSequentialImpulseConstraintSolver>();
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());

    ChunkedVector<ColliderEntry> colliders;
    std::vector<std::int32_t> freeColliders;
    std::vector<BodyEntry> bodies;
    std::vector<std::int32_t> freeBodies;
    std::vector<std::unique_ptr<btConvexShape>> retiredShapes;   // may still sit in a compound until the next sync
    std::uint32_t nextSerial = 1;
    std::uint32_t bodyEpoch = 1;
    std::uint32_t nextBasis = 1;   // basis and parent placement versions
    std::unordered_map<std::uint64_t, ParentRecord> parentRecords;   // by the parent's id
    bool membershipChanged = true;

    std::vector<Proxy> proxies;   // this step's
    std::vector<std::int32_t> gridCells;
    std::vector<std::pair<float, std::int32_t>> sweepOrder;
    std::vector<WorldShape> guestShapes;   // one proxy's shapes in the frame of the other
    std::vector<std::int32_t> guestSlots;
    std::vector<Pair> current, previous;
    // The step's begins and each call's snapshot of receivers, kept so that a step allocates nothing.
    std::vector<Begin> begins;
    std::vector<Ref<Component>> receivers;   // a stack: one call's snapshot above the caller's

    explicit Impl(PhysicsWorld& o) : owner(o) { dynamics->setGravity(bt(o.gravity_)); }
    ~Impl() {
        for (auto& b : bodies)
            if (b.inBullet) dynamics->removeRigidBody(b.rigid.get());
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].fixedObject) dynamics->removeCollisionObject(colliders[i].fixedObject.get());
    }

    // ---- registration -----------------------------------------------------------------
    void add(Collider& c) {
        if (c.slot_ >= 0) return;
        std::int32_t slot;
        if (!freeColliders.empty()) {
            slot = freeColliders.back();
            freeColliders.pop_back();
        } else {
            slot = static_cast<std::int32_t>(colliders.size());
            colliders.emplace_back();
        }
        ColliderEntry& e = colliders[slot];
        e = ColliderEntry{};
        e.ref = &c;
        e.collider = &c;
        e.object = &c.object();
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
        if (e.memberOf >= 0) {
            bodies[e.memberOf].membersChanged = true;
            membershipChanged = true;
        }
        e.memberOf = -1;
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
        if (!freeBodies.empty()) {
            slot = freeBodies.back();
            freeBodies.pop_back();
        } else {
            slot = static_cast<std::int32_t>(bodies.size());
            bodies.emplace_back();
        }
        bodies[slot] = BodyEntry{};
        bodies[slot].ref = &b;
        bodies[slot].body = &b;
        b.slot_ = slot;
        ++bodyEpoch;
        membershipChanged = true;
    }
    void releaseBody(std::int32_t slot) {
        BodyEntry& e = bodies[slot];
        if (e.inBullet) dynamics->removeRigidBody(e.rigid.get());
        e = BodyEntry{};
        freeBodies.push_back(slot);
        ++bodyEpoch;
        membershipChanged = true;
    }
    void remove(Rigidbody& b) {
        if (b.slot_ < 0 || b.slot_ >= static_cast<std::int32_t>(bodies.size())) return;
        releaseBody(b.slot_);
        b.slot_ = -1;
    }

    // ---- shapes -------------------------------------------------------------------------
    // Brings every body's frame and every collider's shape and attached body up to date.
    void syncShapes() {
        syncFrames();
        // Colliders of one parent (the leaders of a holder) share the parent's placement.
        const SceneObject* worldParent = nullptr;
        bool haveWorldParent = false;
        Mat4 parentMatrix(1);
        Quat parentRotation = identityQuat();
        Vec3 parentScale{1};
        const SceneObject* relativeParent = nullptr;
        const SceneObject* relativeBody = nullptr;
        const ParentRecord* parentRecord = nullptr;
        // Records of parents that are gone pile up: start afresh now and then (every shape of a
        // body is remade once then).
        if (parentRecords.size() > 2 * colliders.size() + 64) parentRecords.clear();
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
            ColliderEntry& e = colliders[slot];
            if (!e.serial) continue;
            if (!e.ref) {
                releaseCollider(static_cast<std::int32_t>(slot));
                continue;
            }   // its world went away
            Collider& c = *e.collider;
            if (e.memberOf >= 0 && bodies[e.memberOf].quiet && e.shapeMade && c.center == e.madeFrom.center &&
                dimensionsOf(c) == e.madeFrom.dims) {
                e.trigger = c.isTrigger;
                continue;
            }
            const SceneObject& o = c.object();
            refreshBody(e, o);
            e.trigger = c.isTrigger;
            Rigidbody* body = e.body.get();
            const std::int32_t bodySlot = body && body->slot_ >= 0 ? body->slot_ : -1;
            if (bodySlot != e.memberOf) {
                if (e.memberOf >= 0) bodies[e.memberOf].membersChanged = true;
                if (bodySlot >= 0) bodies[bodySlot].membersChanged = true;
                membershipChanged = true;
                e.memberOf = bodySlot;
                e.shapeMade = false;
            }
            if (bodySlot >= 0) {
                BodyEntry& b = bodies[bodySlot];
                const SceneObject& bodyObject = b.body->object();
                const bool onBody = &o == &bodyObject;
                if (!onBody && (o.parent() != relativeParent || &bodyObject != relativeBody)) {
                    relativeParent = o.parent();
                    relativeBody = &bodyObject;
                    parentRecord = &recordOf(*relativeParent, bodyObject);
                }
                syncBodyShape(e, c, o, b, onBody ? nullptr : parentRecord);
                continue;
            }
            const SceneObject* parent = o.parent();
            if (!haveWorldParent || parent != worldParent) {
                worldParent = parent;
                parentMatrix = parent ? parent->localToWorld() : Mat4(1);
                parentRotation = parent ? parent->rotation() : identityQuat();
                parentScale = parent ? parent->lossyScale() : Vec3(1);
                haveWorldParent = true;
            }
            Vec3 localScale = o.localScale();
            Quat localRotation = o.localRotation();
            Vec3 center = Vec3(parentMatrix * Vec4(o.localPosition() + localRotation * (localScale * c.center), 1));
            makeShape(e, c, center, parentRotation * localRotation, glm::abs(parentScale * localScale));
        }
        if (membershipChanged) syncMembers();
        for (BodyEntry& b : bodies) {
            if (!b.ref) continue;
            b.checked = true;
            b.checkedBelow = b.body->object().descendantsVersion();
            b.checkedBasis = b.basisVersion;
            b.checkedEpoch = bodyEpoch;
        }
    }

    // Each body's frame this step. Moving a body leaves its basis as it was, so its colliders'
    // shapes stay valid; rotating or scaling it remakes them.
    void syncFrames() {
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

    static Relative compose(const Relative& parent, const SceneObject& o) {
        glm::mat3 r = glm::mat3_cast(o.localRotation());
        Vec3 s = o.localScale();
        Relative out;
        out.linear = parent.linear * glm::mat3(r[0] * s.x, r[1] * s.y, r[2] * s.z);
        out.translation = parent.linear * o.localPosition() + parent.translation;
        out.rotation = parent.rotation * o.localRotation();
        out.scale = parent.scale * s;
        return out;
    }
    // The placement of `o` relative to `body`, an ancestor of it (or `o` itself).
    static Relative relativeTo(const SceneObject* o, const SceneObject& body) {
        if (!o || o == &body) return Relative{};
        return compose(relativeTo(o->parent(), body), *o);
    }

    static Vec4 dimensionsOf(const Collider& c) {
        switch (c.shape()) {
            case Collider::Shape::box:
                return Vec4(static_cast<const BoxCollider&>(c).size, 0);
            case Collider::Shape::sphere:
                return Vec4(static_cast<const SphereCollider&>(c).radius, 0, 0, 1);
            case Collider::Shape::capsule: {
                auto& cap = static_cast<const CapsuleCollider&>(c);
                return Vec4(cap.radius, cap.height, 0, 2);
            }
        }
        return Vec4(0);
    }

    // A collider's shape in its body's frame, remade only when the body's basis, the placements
    // between the body and the collider, or the collider's own centre or size changed.
    // The parent's placement relative to the body, this step.
    const ParentRecord& recordOf(const SceneObject& parent, const SceneObject& body) {
        const ObjectId id = parent.id();
        ParentRecord& r = parentRecords[(std::uint64_t(id.index) << 32) | id.generation];
        const Relative now = relativeTo(&parent, body);
        if (!r.version || !(now == r.placement)) {
            r.placement = now;
            r.version = nextBasis++;
        }
        return r;
    }

    // A collider's shape in its body's frame, remade only when the body's basis, the placements
    // between the body and the collider, or the collider's own centre or size changed.
    void syncBodyShape(ColliderEntry& e, const Collider& c, const SceneObject& o, BodyEntry& b,
                       const ParentRecord* parent) {
        ShapeInputs in;
        in.center = c.center;
        in.dims = dimensionsOf(c);
        in.basis = b.basisVersion;
        if (parent) {   // else it sits on the body's own object: its own placement is the frame
            in.position = o.localPosition();
            in.rotation = o.localRotation();
            in.scale = o.localScale();
            in.parent = parent->version;
        }
        if (e.shapeMade && in == e.madeFrom) return;
        e.shapeMade = true;
        e.madeFrom = in;
        const Relative relative = parent ? compose(parent->placement, o) : Relative{};
        Vec3 center = b.basis * (relative.linear * c.center + relative.translation);
        makeShape(e, c, center, relative.rotation, glm::abs(b.lossyScale * relative.scale));
        b.shapesChanged = true;
    }

    static void makeShape(ColliderEntry& e, const Collider& c, Vec3 center, Quat rotation, Vec3 scale) {
        glm::mat3 axes = glm::mat3_cast(rotation);
        WorldShape& s = e.shape;
        s.axis[0] = axes[0];
        s.axis[1] = axes[1];
        s.axis[2] = axes[2];
        s.center = center;
        switch (c.shape()) {
            case Collider::Shape::box:
                s.kind = Kind::box;
                s.half = glm::abs(static_cast<const BoxCollider&>(c).size * scale) * 0.5f;
                break;
            case Collider::Shape::sphere:
                s.kind = Kind::sphere;
                s.radius =
                    std::abs(static_cast<const SphereCollider&>(c).radius) * std::max({scale.x, scale.y, scale.z});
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
        e.rigidPosition = s.center;
        e.rigidRotation = rotation;
    }

    // Rebuilds the member lists of the bodies whose set of colliders changed.
    void syncMembers() {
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
        }
    }

    void refreshBody(ColliderEntry& e, const SceneObject& o) {
        bool same = e.chainLength >= 0 && e.bodyEpoch == bodyEpoch;
        int n = 0;
        for (const SceneObject* p = &o; p && same; p = p->parent(), ++n) same = n < kMaxChain && e.chain[n] == p;
        if (same && n == e.chainLength) return;
        e.body = o.getComponentInParent<Rigidbody>();
        // A body that is not registered (disabled, or on an inactive object) holds no colliders.
        if (e.body && e.body->slot_ < 0) e.body = nullptr;
        e.bodyEpoch = bodyEpoch;
        n = 0;
        for (const SceneObject* p = &o; p; p = p->parent(), ++n) {
            if (n == kMaxChain) {
                n = -1;
                break;
            }   // too deep to remember: look again every step
            e.chain[n] = p;
        }
        e.chainLength = n;
    }

    // ---- contacts -----------------------------------------------------------------------
    // A body whose shapes changed gets new bounds, and its grid is rebuilt when next asked for.
    void refreshBodyBounds(BodyEntry& b) {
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

    void buildProxies() {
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
        for (std::size_t slot = 0; slot < colliders.size(); ++slot) {
            const ColliderEntry& e = colliders[slot];
            if (e.serial && e.memberOf < 0)
                proxies.push_back({e.shape.lo, e.shape.hi, -1, static_cast<std::int32_t>(slot)});
        }
    }

    void buildGrid(BodyEntry& b) {
        Grid& g = b.grid;
        g.built = true;
        float largest = 0.25f;
        for (auto m : b.members) {
            Vec3 ext = colliders[m].shape.hi - colliders[m].shape.lo;
            largest = std::max({largest, ext.x, ext.z});
        }
        Vec3 span = b.hi - b.lo;
        float cell = largest;
        // Keep the grid at most a few cells per member.
        while ((span.x / cell + 1) * (span.z / cell + 1) > 4.0f * b.members.size() + 16) cell *= 2;
        g.cell = cell;
        g.nx = static_cast<int>(span.x / cell) + 1;
        g.nz = static_cast<int>(span.z / cell) + 1;
        g.cellStart.assign(static_cast<std::size_t>(g.nx) * g.nz + 1, 0);
        g.cellItems.resize(b.members.size());
        auto cellOf = [&](std::int32_t m) {
            Vec3 c = (colliders[m].shape.lo + colliders[m].shape.hi) * 0.5f;
            int ix = std::clamp(static_cast<int>((c.x - b.lo.x) / cell), 0, g.nx - 1);
            int iz = std::clamp(static_cast<int>((c.z - b.lo.z) / cell), 0, g.nz - 1);
            return iz * g.nx + ix;
        };
        gridCells.resize(b.members.size());
        // Counting sort: count per cell, running sums give each cell's end, filling from the back
        // brings every entry down to its cell's start.
        for (std::size_t i = 0; i < b.members.size(); ++i) ++g.cellStart[gridCells[i] = cellOf(b.members[i])];
        for (std::size_t i = 1; i + 1 < g.cellStart.size(); ++i) g.cellStart[i] += g.cellStart[i - 1];
        g.cellStart.back() = static_cast<std::int32_t>(b.members.size());
        for (std::size_t i = b.members.size(); i-- > 0;) g.cellItems[--g.cellStart[gridCells[i]]] = b.members[i];
    }

    static bool boundsMeet(const WorldShape& a, const WorldShape& b) {
        constexpr float g = kContactDistance;
        return a.lo.x <= b.hi.x + g && b.lo.x <= a.hi.x + g && a.lo.y <= b.hi.y + g && b.lo.y <= a.hi.y + g &&
               a.lo.z <= b.hi.z + g && b.lo.z <= a.hi.z + g;
    }

    // Both shapes in one frame; the gap does not depend on which.
    void testPair(std::int32_t a, const WorldShape& sa, std::int32_t b, const WorldShape& sb) {
        if (!boundsMeet(sa, sb)) return;
        const ColliderEntry& ea = colliders[a];
        const ColliderEntry& eb = colliders[b];
        if (&ea.collider->object() == &eb.collider->object()) return;   // one object's own shapes never meet
        if (!physics_detail::withinGap(sa, sb, kContactDistance)) return;
        if (ea.serial > eb.serial) std::swap(a, b);
        current.push_back({(std::uint64_t(colliders[a].serial) << 32) | colliders[b].serial, a, b});
    }

    // Every guest shape (already in the host body's frame) against the host's members near it.
    void testAgainstBody(BodyEntry& host) {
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
            int x0 = std::max(0, static_cast<int>(std::floor((s.lo.x - reach - host.lo.x) / g.cell)));
            int x1 = std::min(g.nx - 1, static_cast<int>(std::floor((s.hi.x + reach - host.lo.x) / g.cell)));
            int z0 = std::max(0, static_cast<int>(std::floor((s.lo.z - reach - host.lo.z) / g.cell)));
            int z1 = std::min(g.nz - 1, static_cast<int>(std::floor((s.hi.z + reach - host.lo.z) / g.cell)));
            for (int iz = z0; iz <= z1; ++iz)
                for (int ix = x0; ix <= x1; ++ix) {
                    int cell = iz * g.nx + ix;
                    for (int k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
                        std::int32_t m = g.cellItems[k];
                        testPair(m, colliders[m].shape, guest, s);
                    }
                }
        }
    }

    // Adds a shape to the guest list, taken by `axes` and `offset` into the host's frame.
    void addGuest(std::int32_t slot, const glm::mat3& axes, Vec3 offset) {
        const WorldShape& from = colliders[slot].shape;
        WorldShape& s = guestShapes.emplace_back(from);
        s.center = axes * from.center + offset;
        for (int i = 0; i < 3; ++i) s.axis[i] = axes * from.axis[i];
        physics_detail::computeBounds(s);
        guestSlots.push_back(slot);
    }

    void testProxies(const Proxy& p, const Proxy& q) {
        auto size = [&](const Proxy& x) { return x.body >= 0 ? bodies[x.body].members.size() : std::size_t(1); };
        const Proxy* guest = &p;
        const Proxy* host = &q;
        // The host is the larger side, and a body whenever one side is.
        if (size(*guest) > size(*host) || (guest->body >= 0 && host->body < 0)) std::swap(guest, host);
        if (host->body < 0) {   // two colliders without a body: both in the world
            testPair(host->collider, colliders[host->collider].shape, guest->collider,
                     colliders[guest->collider].shape);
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

    void findContacts() {
        buildProxies();
        current.clear();
        sweepOrder.clear();
        for (std::size_t i = 0; i < proxies.size(); ++i)
            sweepOrder.emplace_back(proxies[i].lo.z, static_cast<std::int32_t>(i));
        std::sort(sweepOrder.begin(), sweepOrder.end());
        for (std::size_t i = 0; i < sweepOrder.size(); ++i) {
            const Proxy& a = proxies[sweepOrder[i].second];
            for (std::size_t j = i + 1; j < sweepOrder.size(); ++j) {
                if (sweepOrder[j].first > a.hi.z + kContactDistance) break;
                const Proxy& b = proxies[sweepOrder[j].second];
                if (a.lo.x > b.hi.x + kContactDistance || b.lo.x > a.hi.x + kContactDistance ||
                    a.lo.y > b.hi.y + kContactDistance || b.lo.y > a.hi.y + kContactDistance)
                    continue;
                testProxies(a, b);
            }
        }
        std::sort(current.begin(), current.end());
    }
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
            case Kind::box:
                e.btShape = std::make_unique<btBoxShape>(bt(s.half));
                break;
            case Kind::sphere:
                e.btShape = std::make_unique<btSphereShape>(s.radius);
                break;
            case Kind::capsule:
                e.btShape = std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfSegment);
                break;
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
            const bool body = e.memberOf >= 0;
            bool solid = !e.trigger;
            if (body && solid) {
                bodies[e.memberOf].solids.push_back(static_cast<std::int32_t>(slot));
                if (e.fixedObject) {
                    dynamics->removeCollisionObject(e.fixedObject.get());
                    e.fixedObject.reset();
                }
                continue;
            }
            if (!solid || body) {
                if (e.fixedObject) {
                    dynamics->removeCollisionObject(e.fixedObject.get());
                    e.fixedObject.reset();
                }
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
            if (!b.ref) {
                if (b.body) releaseBody(static_cast<std::int32_t>(slot));
                continue;
            }
            syncBody(b, static_cast<int>(slot), children);
        }
        if (children) retiredShapes.clear();   // no compound holds them any more
    }

    void syncBody(BodyEntry& b, int slot, bool children) {
        Rigidbody& body = *b.body;
        SceneObject& o = body.object();
        Vec3 position = o.position();
        Quat rotation = glm::normalize(o.rotation());
        btTransform bodyTransform = rigidTransform(position, rotation);
        bool dynamicNow = !body.isKinematic && body.mass > 0;
        children = children || dynamicNow || !b.compound;

        bool rebuild = !b.compound || b.builtKinematic != body.isKinematic || b.builtMass != body.mass ||
                       (children && b.solids.size() != b.builtFrom.size());
        for (std::size_t i = 0; children && !rebuild && i < b.solids.size(); ++i)
            rebuild = colliders[b.solids[i]].serial != b.builtFrom[i] ||
                      colliders[b.solids[i]].btShape.get() == nullptr ||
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
                Vec3 localPosition = e.rigidPosition;   // a body's shapes are kept in its frame
                Quat localRotation = e.rigidRotation;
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
            if (!dynamic)
                b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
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
                Vec3 localPosition = e.rigidPosition;
                Quat localRotation = e.rigidRotation;
                // Float drift from moving the body is not worth an update.
                Vec3 moved = localPosition - b.childPositions[i];
                if (glm::dot(moved, moved) < 1e-10f &&
                    std::abs(glm::dot(localRotation, b.childRotations[i])) > 1 - 1e-7f)
                    continue;
                b.childPositions[i] = localPosition;
                b.childRotations[i] = localRotation;
                b.compound->updateChildTransform(static_cast<int>(i), rigidTransform(localPosition, localRotation),
                                                 false);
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
            rigid.setLinearFactor(btVector3(f & Rigidbody::freezePositionX ? 0 : 1,
                                            f & Rigidbody::freezePositionY ? 0 : 1,
                                            f & Rigidbody::freezePositionZ ? 0 : 1));
            rigid.setAngularFactor(btVector3(f & Rigidbody::freezeRotationX ? 0 : 1,
                                             f & Rigidbody::freezeRotationY ? 0 : 1,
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
PhysicsWorld::PhysicsWorld(World& world)
    : world_(world), impl_(std::make_unique<Impl>(*this)), previous_(gCurrentPhysics) {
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
    for (std::size_t i = 0; i < impl_->colliders.size(); ++i)
        if (Collider* c = impl_->colliders[i].ref.get()) c->slot_ = -1;
    for (auto& b : impl_->bodies)
        if (Rigidbody* r = b.ref.get()) r->slot_ = -1;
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
template <class F> void deliver(std::vector<Ref<Component>>& receivers, Collider& self, Rigidbody* body, F&& call) {
    const std::size_t from = receivers.size();
    for (Component* c : self.object().components()) receivers.emplace_back(c);
    if (body && &body->object() != &self.object())
        for (Component* c : body->object().components()) receivers.emplace_back(c);
    const std::size_t to = receivers.size();
    for (std::size_t i = from; i < to; ++i) {
        Component* c = receivers[i].get();
        if (c && c->isActiveAndEnabled() && !dynamic_cast<Collider*>(c) && !dynamic_cast<Rigidbody*>(c)) call(*c);
    }
    receivers.resize(from);
}

}   // namespace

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
    std::vector<Impl::Begin>& begins = m.begins;
    begins.clear();
    m.collectBegins(begins);
    beginCount_ += begins.size();
    for (auto& begin : begins) {
        // A side that an earlier contact of this step removed or deactivated has no contact.
        if (!begin.a || !begin.b || !begin.a->isActiveAndEnabled() || !begin.b->isActiveAndEnabled()) continue;
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? begin.a : begin.b).get();
            Collider* other = (side == 0 ? begin.b : begin.a).get();
            // The contact began for both: the second side hears it even when the first side's call
            // switched that first side off (two diamonds touching both vanish); it must itself still
            // be active, and the first still exist (removal waits for the end of the frame).
            if (!self || !other || !self->isActiveAndEnabled()) break;
            Rigidbody* selfBody = self->attachedBody();
            if (self->isTrigger || other->isTrigger) {
                deliver(m.receivers, *self, selfBody, [&](Component& c) { c.onTriggerEnter(*other); });
            } else {
                Collision collision;
                collision.collider = other;
                collision.body = other->attachedBody();
                collision.relativeVelocity = (collision.body ? collision.body->velocity() : Vec3(0)) -
                                             (selfBody ? selfBody->velocity() : Vec3(0));
                deliver(m.receivers, *self, selfBody, [&](Component& c) { c.onCollisionEnter(collision); });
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

}   // namespace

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
        btTransform from =
            Impl::rigidTransform(b.framePosition + b.frameAxes * e.rigidPosition, b.frameRotation * e.rigidRotation);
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

}   // namespace platform
