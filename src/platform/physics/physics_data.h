// src/platform/physics/physics_data.h - what the physics world keeps between steps: an entry per
// collider and per body (their shapes in the body's frame, the body's grid and Bullet objects), the
// step's proxies and contact pairs. Shared by the physics files only:
//   physics_data.cpp        registration and shape upkeep
//   physics_contacts.cpp    our broadphase and the contact set of a step
//   physics_bullet.cpp      the bridge to Bullet (solid colliders, dynamic bodies, sweeps)
//   physics_components.cpp  Collider and Rigidbody
//   physics.cpp             the world and its step
#pragma once
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/chunked_vector.h"
#include "platform/physics/physics.h"
#include "platform/physics/shapes.h"

namespace platform {

namespace physics_detail {

inline constexpr int kDynamicGroup = 1;
inline constexpr int kFixedGroup = 2;   // static and kinematic: they meet dynamic bodies only
inline constexpr std::size_t kGridThreshold = 16;   // proxies larger than this answer through a grid
inline constexpr std::size_t kLookahead = 4;   // colliders fetched ahead of the one being synced

// The nearest Rigidbody on `o` or an ancestor, registered or not (what getComponentInParent
// finds), without a dynamic_cast per component: Rigidbody is final, so its type is exact.
Rigidbody* nearestRigidbody(const SceneObject& o);

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}   // namespace physics_detail

using physics_detail::bt;
using physics_detail::Kind;
using physics_detail::WorldShape;

struct PhysicsWorld::Impl {   // A placement relative to a body's object: the composed local placements of the objects
    // between the body and a collider's object (identity for the body's object itself).
    struct Relative {
        glm::mat3 linear{1};
        Vec3 translation{0};
        Quat rotation = identityQuat();
        Vec3 scale{1};
        friend bool operator==(const Relative&, const Relative&) = default;
    };
    // Everything a shape is made from. Values that compare equal make the same shape (0 and -0
    // at most flip a sign of zero); a NaN never compares equal and remakes it each step.
    struct ShapeInputs {
        // With a body: the collider object's transformVersion (0 on the body's own object), which
        // changes with every change of its local placement's bits. Without a body: the newest
        // placement change on its chain of parents, a re-parenting included.
        std::uint64_t placement = 0;
        Vec3 center{0};   // the collider's own centre and dimensions
        Vec3 dims{0};
        std::uint32_t basis = 0;   // with a body: its basis version
        std::uint32_t parent = 0;   // and the version of the parent's placement in it
        bool operator==(const ShapeInputs&) const = default;
    };
    // The placement of a parent of body colliders relative to its body, with a version that
    // changes whenever the placement does. Versions are never reused.
    struct ParentRecord {
        Relative placement;
        std::uint32_t version = 0;
    };
    // A parent of colliders and its ancestors as last seen, with a version that changes whenever
    // that chain does: the colliders under it notice a re-parenting anywhere above them by one
    // compare. Versions are never reused.
    struct Lineage {
        std::vector<const SceneObject*> chain;   // the parent first
        std::uint32_t version = 0;
        std::uint32_t checkedIn = 0;   // the sync pass that last compared it
    };
    // What Bullet needs of a solid collider. Triggers never meet Bullet and have none, so a group
    // of triggers carries none of it.
    struct SolidParts {
        Quat rigidRotation = identityQuat();   // the shape's frame without scale (at shape.center)
        Vec4 btDims{-1};   // the dimensions btShape was made with
        std::unique_ptr<btConvexShape> btShape;
        std::unique_ptr<btCollisionObject> fixedObject;   // a solid collider without a body
    };
    struct ColliderEntry {
        // Read every step.
        std::uint32_t serial = 0;
        std::int32_t memberOf = -1;   // body slot, or -1
        Ref<Collider> ref;
        Collider* collider = nullptr;   // valid while ref is alive
        const SceneObject* object = nullptr;   // the collider's, for prefetching only
        // Attached body (its slot, or -1), kept while the object's parent, that parent's lineage
        // and the set of bodies stay as they were. bodyEpoch 0: not looked for yet.
        const SceneObject* parent = nullptr;
        std::uint32_t lineage = 0;
        std::uint32_t bodyEpoch = 0;
        std::int32_t bodySlot = -1;
        bool trigger = false;
        bool shapeMade = false;
        ShapeInputs madeFrom;   // what the shape was made from
        // The shape: in the frame of the body it belongs to (memberOf), or in the world for a
        // collider without a body. A body's shapes are remade only when what they are made of
        // changes, so a group that walks costs one frame per step, not one per member.
        WorldShape shape;
        std::unique_ptr<SolidParts> solid;   // made with the first shape made while solid
    };
    // A grid over the x and z of a set of shapes, in their own frame.
    // A grid over the body's two widest axes (its own frame): a group spread on the ground is
    // binned across and along, a wall up and across.
    struct Grid {
        bool built = false;
        float cell = 1;
        int u = 0, v = 2;   // the axes it spans
        int nu = 0, nv = 0;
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
        bool solidsStale = true;   // `solids` no longer follows the members or their trigger flags
        Vec3 lo{INFINITY}, hi{-INFINITY};
        Grid grid;
        // Bullet.
        std::vector<std::int32_t> solids;   // the solid members (slots in slot order): the compound's order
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
    // Bullet's world, made when a solid collider or a dynamic body first needs it: a world of
    // triggers only (many movers passing through zones) never pays for it.
    struct Bullet {
        explicit Bullet(Vec3 gravity) { dynamics.setGravity(bt(gravity)); }
        btDefaultCollisionConfiguration config{smallPools()};
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    };
    std::unique_ptr<Bullet> bullet;   // destroyed last: the Bullet objects below leave it first
    btDiscreteDynamicsWorld& dynamics() {
        if (!bullet) bullet = std::make_unique<Bullet>(owner.gravity_);
        return bullet->dynamics;
    }

    ChunkedVector<ColliderEntry> colliders;
    std::vector<std::int32_t> freeColliders;
    std::vector<BodyEntry> bodies;
    std::vector<std::int32_t> freeBodies;
    std::vector<std::unique_ptr<btConvexShape>> retiredShapes;   // may still sit in a compound until the next sync
    std::uint32_t nextSerial = 1;
    std::uint32_t bodyEpoch = 1;
    std::uint32_t nextBasis = 1;   // basis and parent placement versions
    std::unordered_map<std::uint64_t, ParentRecord> parentRecords;   // by the parent's id
    std::unordered_map<const SceneObject*, Lineage> lineages;   // by the parent
    std::uint32_t nextLineage = 1;
    std::uint32_t syncPass = 0;
    bool membershipChanged = true;
    // What a step must look at besides the members of the bodies that moved inside: colliders
    // added since the last sync, colliders without a body, colliders whose world missed their
    // disabling (their handle may die unannounced), and solid members still holding a Bullet
    // object of their own. All in slot order once sorted.
    std::vector<std::int32_t> added, loose, strays, fixedMembers;
    bool looseChanged = true;
    std::uint64_t seenFieldWrites = ~std::uint64_t(0);
    std::uint32_t syncedEpoch = 0;   // bodyEpoch at the last sync
    std::vector<std::int32_t> syncWork, bulletWork;   // a step's slots to visit

    std::vector<Proxy> proxies;   // this step's
    std::vector<std::int32_t> gridCells;
    std::vector<std::pair<float, std::int32_t>> sweepOrder;
    int sweepAxis = 2;   // the axis the proxies spread most along, this step
    ContactWork work;
    std::vector<WorldShape> guestShapes;   // one proxy's shapes in the frame of the other
    std::vector<std::int32_t> guestSlots;
    std::vector<Pair> current, previous;
    // The step's begins and each call's snapshot of receivers, kept so that a step allocates nothing.
    std::vector<Begin> begins;
    std::vector<Ref<Component>> receivers;   // a stack: one call's snapshot above the caller's

    explicit Impl(PhysicsWorld& o) : owner(o) {}
    ~Impl() {
        for (auto& b : bodies)
            if (b.inBullet) dynamics().removeRigidBody(b.rigid.get());
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].solid && colliders[i].solid->fixedObject)
                dynamics().removeCollisionObject(colliders[i].solid->fixedObject.get());
    }

    // ---- registration -----------------------------------------------------------------
    void add(Collider& c);
    void releaseCollider(std::int32_t slot);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void releaseBody(std::int32_t slot);
    void remove(Rigidbody& b);

    // ---- shapes -------------------------------------------------------------------------
    // Brings every body's frame and every collider's shape and attached body up to date.
    void syncShapes();
    // One collider's part of syncShapes (the loop's state is in `SyncState`).
    struct SyncState;
    void syncCollider(std::int32_t slot, SyncState& st);
    void rebuildLoose();
    void noteStray(std::int32_t slot) {
        if (std::find(strays.begin(), strays.end(), slot) == strays.end()) strays.push_back(slot);
    }
    // Each body's frame this step. Moving a body leaves its basis as it was, so its colliders'
    // shapes stay valid; rotating or scaling it remakes them.
    void syncFrames();
    static Relative compose(const Relative& parent, const SceneObject& o);
    // The placement of `o` relative to `body`, an ancestor of it (or `o` itself).
    static Relative relativeTo(const SceneObject* o, const SceneObject& body);
    static Vec3 dimensionsOf(const Collider& c);
    // The parent's placement relative to the body, this step; its version moves on only when that
    // placement changes, so the shapes under it are remade only then.
    const ParentRecord& recordOf(const SceneObject& parent, const SceneObject& body);
    // A collider's shape in its body's frame, remade only when the body's basis, the placements
    // between the body and the collider, or the collider's own centre or size changed.
    void syncBodyShape(ColliderEntry& e, const Collider& c, const SceneObject& o, BodyEntry& b,
                       const ParentRecord* parent);
    static void makeShape(ColliderEntry& e, const Collider& c, Vec3 center, Quat rotation, Vec3 scale);
    // Rebuilds the member lists of the bodies whose set of colliders changed.
    void syncMembers();
    void refreshBody(ColliderEntry& e, const SceneObject& o, SyncState& st);
    // The version of the parent's lineage this pass.
    std::uint32_t lineageOf(const SceneObject& parent, SyncState& st);

    // ---- contacts -----------------------------------------------------------------------
    // A body whose shapes changed gets new bounds, and its grid is rebuilt when next asked for.
    void refreshBodyBounds(BodyEntry& b);
    void buildProxies();
    void buildGrid(BodyEntry& b);
    static bool boundsMeet(const WorldShape& a, const WorldShape& b);
    // Both shapes in one frame; the gap does not depend on which.
    void testPair(std::int32_t a, const WorldShape& sa, std::int32_t b, const WorldShape& sb);
    // Every guest shape (already in the host body's frame) against the host's members near it.
    void testAgainstBody(BodyEntry& host);
    // Adds a shape to the guest list, taken by `axes` and `offset` into the host's frame.
    void addGuest(std::int32_t slot, const glm::mat3& axes, Vec3 offset);
    void testProxies(const Proxy& p, const Proxy& q);
    int widestSpread() const;
    void findContacts();
    void collectBegins(std::vector<Begin>& begins);

    // ---- Bullet -------------------------------------------------------------------------
    btConvexShape* shapeFor(ColliderEntry& e);
    static btTransform rigidTransform(Vec3 p, Quat q);
    // Brings Bullet's solid objects to the colliders' and bodies' current places.
    // `children`: also bring each body's compound up to date with its colliders. Without dynamic
    // bodies and sweeps nothing reads a kinematic body's children, and a group has a thousand.
    void syncBullet(bool children);
    void syncBody(BodyEntry& b, int slot, bool children);
    // The steps of syncBody: is the compound no longer what the body's solids make; make it anew
    // (and the btRigidBody around it); move its children to their colliders; place the body.
    bool compoundStale(BodyEntry& b, bool children);
    void rebuildCompound(BodyEntry& b, int slot, const btTransform& bodyTransform);
    void moveCompoundChildren(BodyEntry& b);
    void placeRigidBody(BodyEntry& b, Vec3 position, Quat rotation, const btTransform& bodyTransform);
    void simulate(float dt);
    // Maps a Bullet hit back to the collider it stands for.
    Collider* colliderOf(const btCollisionObject* object, int childIndex);
};

}   // namespace platform
