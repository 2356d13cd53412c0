// src/platform/physics/physics_components.cpp - colliders and bodies as components: each one
// registers with the current physics world of its own world while it is active and enabled.
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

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

}   // namespace platform
