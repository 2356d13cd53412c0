// src/platform/physics/physics_components.cpp - colliders and bodies as components: each one
// registers with the current physics world of its own world while it is active and enabled.
#include <typeinfo>

#include "platform/physics/physics.h"
#include "platform/physics/physics_data.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace platform {

// ---- components ------------------------------------------------------------------------
Rigidbody* physics_detail::nearestRigidbody(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (Component* c : p->components())
            if (!c->isRemoved() && c->isExactly<Rigidbody>()) return static_cast<Rigidbody*>(c);
    return nullptr;
}

Rigidbody* Collider::attachedBody() const { return physics_detail::nearestRigidbody(object()); }

Vec3 Collider::worldCenter() const { return Vec3(object().localToWorld() * Vec4(center.get(), 1)); }

void Collider::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) w->add(*this);
}
void Collider::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current(); w && &w->world() == &object().world()) {
        w->remove(*this);
    } else if (registeredWith_ && slot_ >= 0) {
        // Its world did not hear of it, so it stays registered there and its handle may die
        // without a word: that world watches the handle from now on.
        registeredWith_->impl_->noteStray(slot_);
    }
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
