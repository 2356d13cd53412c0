// src/platform/physics/physics.h - rigid bodies, colliders, contact-begin events and sweep tests.
//
// Colliders attach to the nearest Rigidbody on their object or an ancestor (one compound body);
// colliders without a body follow their transform wherever game code moves it. Every fixed step
// PhysicsWorld::step reads the colliders' transforms, simulates the dynamic bodies, writes them
// back, and then reports the contacts that began in that step.
//
// Contacts are found by our own broadphase and exact shape tests, so that a thousand colliders
// under one body meet hundreds of trigger volumes for the price of the few pairs that are
// actually near each other. Bullet simulates the dynamic bodies against solid colliders and
// answers sweep tests; it never sees triggers. Bullet's headers stay inside physics.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace platform {

class Rigidbody;
class PhysicsWorld;

// Two colliders are in contact while the gap between their shapes is at most this. A small
// positive threshold keeps a body resting on the ground in one steady contact instead of
// flickering begin/end from step to step.
inline constexpr float kContactDistance = 0.02f;

namespace physics_detail {
// Every write to a collider's field, in any world. While it stands still the physics step knows
// that no collider changed its own shape, and the colliders of a body that did not move inside
// are not looked at.
inline std::uint64_t colliderFieldWrites = 0;
}   // namespace physics_detail

// A collider's field: reads as its value, and every write is counted (see colliderFieldWrites).
template <class T> class ColliderField {
public:
    ColliderField(const T& value) : value_(value) {}
    ColliderField(const ColliderField&) = default;
    ColliderField& operator=(const T& value) {
        value_ = value;
        ++physics_detail::colliderFieldWrites;
        return *this;
    }
    ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    // For the scene-file visitors, which write through the reference: counted as a write.
    T& writable() {
        ++physics_detail::colliderFieldWrites;
        return value_;
    }

private:
    T value_;
};

// The shape a collider stands for. The shapes follow the object's world position, rotation and
// scale; `center` is in the object's local space.
class Collider : public Component {
public:
    enum class Shape : std::uint8_t { box, sphere, capsule };

    ColliderField<Vec3> center{Vec3(0)};

private:
    // Here, so that the small fields after them pack with a shape's first field: a sphere
    // collider is 72 bytes.
    std::int32_t slot_ = -1;   // index in the physics world's collider table while registered
    PhysicsWorld* registeredWith_ = nullptr;

public:
    ColliderField<bool> isTrigger{false};

    Shape shape() const { return shape_; }
    // The body this collider belongs to: the nearest Rigidbody on its object or an ancestor.
    // Null for a collider that moves only with its transform.
    Rigidbody* attachedBody() const;
    Vec3 worldCenter() const;

    void onEnable() override;
    void onDisable() override;
    // The physics parts of an object hear no contacts: delivery calls every component of it.
    void onTriggerEnter(Collider&) final {}
    void onCollisionEnter(Collision&) final {}

protected:
    explicit Collider(Shape shape) : shape_(shape) {}

private:
    friend class PhysicsWorld;
    Shape shape_;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::box) {}
    ColliderField<Vec3> size{Vec3(1)};   // full edge lengths in local units
    template <class V> void fields(V& v) {
        v("center", center.writable());
        v("size", size.writable());
        v("isTrigger", isTrigger.writable());
    }
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::sphere) {}
    ColliderField<float> radius{0.5f};
    template <class V> void fields(V& v) {
        v("center", center.writable());
        v("radius", radius.writable());
        v("isTrigger", isTrigger.writable());
    }
};

// A capsule along the object's local y axis; `height` is the full length, hemispheres included.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::capsule) {}
    ColliderField<float> radius{0.5f};
    ColliderField<float> height{2.0f};
    template <class V> void fields(V& v) {
        v("center", center.writable());
        v("radius", radius.writable());
        v("height", height.writable());
        v("isTrigger", isTrigger.writable());
    }
};

// What a collision-begin call receives: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* body = nullptr;   // the body it is attached to, if any
    SceneObject& object() const { return collider->object(); }   // the other collider's object
    Transform& transform() const { return collider->object(); }
    Vec3 relativeVelocity{0};
};

struct SweepHit {
    Collider* collider = nullptr;
    float distance = 0;
    Vec3 point{0};
};

// A rigid body on an object. Kinematic bodies move only where game code places them; dynamic
// ones are moved by the simulation (gravity, velocity, solid contacts) and written back to their
// object after each step.
class Rigidbody final : public Component {
public:
    // Axis locks, as bit flags over `constraints`.
    enum Constraint : int {
        freezePositionX = 1,
        freezePositionY = 2,
        freezePositionZ = 4,
        freezeRotationX = 8,
        freezeRotationY = 16,
        freezeRotationZ = 32,
        freezePosition = 7,
        freezeRotation = 56,
        freezeAll = 63,
    };

    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1;
    int constraints = 0;

    template <class V> void fields(V& v) {
        v("isKinematic", isKinematic);
        v("useGravity", useGravity);
        v("mass", mass);
        v("constraints", constraints);
    }

    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(Vec3 v) { angularVelocity_ = v; }
    // Adds to the velocity at once, whatever the mass (locked axes stay untouched).
    void addVelocityChange(Vec3 change) { setVelocity(velocity_ + change); }
    void lockAll() { constraints = freezeAll; }

    // The body's world position: its object's.
    Vec3 position() const { return object().position(); }
    Quat rotation() const { return object().rotation(); }
    // Direct placement: the object (and every collider of the body) is at `p` now; the next step
    // sees it there. A dynamic body keeps its velocity.
    void setPosition(Vec3 p) { object().setPosition(p); }
    void movePosition(Vec3 p) { object().setPosition(p); }
    void setRotation(Quat q) { object().setRotation(q); }

    // Moves every solid collider of this body along `direction` up to `maxDistance` and returns
    // the nearest solid collider of another body or object it would hit. Triggers are ignored.
    std::optional<SweepHit> sweepTest(Vec3 direction, float maxDistance) const;

    void onEnable() override;
    void onDisable() override;
    // The physics parts of an object hear no contacts: delivery calls every component of it.
    void onTriggerEnter(Collider&) final {}
    void onCollisionEnter(Collision&) final {}

private:
    friend class PhysicsWorld;
    Vec3 velocity_{0}, angularVelocity_{0};
    std::int32_t slot_ = -1;
};

// What finding contacts cost: pairs of proxies (a body's colliders, or a collider without a body)
// whose bounds met along the sweep's axis, and pairs of shapes whose bounds were compared.
struct ContactWork {
    std::uint64_t proxyPairs = 0, shapePairs = 0;
};

// One per World; the engine steps it once per fixed step, after the fixedUpdate calls.
class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The innermost live physics world, or null when none exists (a world without physics).
    static PhysicsWorld* current();
    World& world() const { return world_; }

    // Syncs collider transforms, simulates dt seconds, writes dynamic bodies back, then delivers
    // the contact-begin calls of this step.
    void step(float dt);

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

    // Inspection for tests and tools: the pairs in contact after the last step.
    std::size_t contactCount() const;
    bool touching(const Collider& a, const Collider& b) const;
    // Contacts that began since this world was made (each pair once): what a benchmark counts.
    std::uint64_t beginCount() const { return beginCount_; }
    // The work of finding contacts since this world was made: what the broadphase saved.
    ContactWork contactWork() const;

    // Called by the components themselves.
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    std::optional<SweepHit> sweep(const Rigidbody& body, Vec3 direction, float maxDistance);

    struct Impl;

private:
    friend class Collider;
    World& world_;
    Vec3 gravity_{0, -9.81f, 0};
    std::uint64_t beginCount_ = 0;
    std::unique_ptr<Impl> impl_;
    PhysicsWorld* previous_ = nullptr;
};

}   // namespace platform
