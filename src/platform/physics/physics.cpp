// src/platform/physics/physics.cpp - the physics world and its step: shapes brought up to date,
// Bullet stepped for the dynamic bodies, this step's contacts found and the begun ones delivered.
#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/physics/physics_data.h"
#include "platform/scene/world.h"

namespace platform {

using namespace physics_detail;

namespace {
PhysicsWorld* gCurrentPhysics = nullptr;
}   // namespace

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
        if (Collider* c = impl_->colliders[i].ref.get()) {
            c->slot_ = -1;
            c->registeredWith_ = nullptr;
        }
    for (auto& b : impl_->bodies)
        if (Rigidbody* r = b.ref.get()) r->slot_ = -1;
    if (gCurrentPhysics == this) gCurrentPhysics = previous_;
}

PhysicsWorld* PhysicsWorld::current() { return gCurrentPhysics; }

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    if (impl_->bullet) impl_->bullet->dynamics.setGravity(bt(g));
}

void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::add(Rigidbody& b) { impl_->add(b); }
void PhysicsWorld::remove(Rigidbody& b) { impl_->remove(b); }

std::size_t PhysicsWorld::contactCount() const { return impl_->previous.size(); }
ContactWork PhysicsWorld::contactWork() const { return impl_->work; }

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
        if (c && c->isActiveAndEnabled()) call(*c);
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
            // switched that first side off (two pickups touching both vanish); it must itself still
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

}   // namespace platform
