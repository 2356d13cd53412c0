// src/movement/fake_gravity.cpp
#include "movement/fake_gravity.h"

#include "platform/core/time.h"

namespace movement {

using namespace platform;

// Takes the body on this object, then adds downward velocity to it at each fixed step; without a
// body nothing happens.
void FakeGravity::start() { rb = object().getComponent<Rigidbody>(); }

void FakeGravity::fixedUpdate() {
    if (!rb) return;
    PhysicsWorld* physics = PhysicsWorld::current();
    const float gravityY = physics ? physics->gravity().y : -9.81f;
    // Ordinary gravity already supplies one share, hence the minus 1: a factor of 3 at -9.81 adds
    // -19.62 per second squared.
    rb->addVelocityChange(kUp * gravityY * (fakeGravity - 1) * Time::fixedDeltaTime);
}

}   // namespace movement
