// tests/support/test_world.h - a world stepped like the engine's frame (one fixed step per frame,
// physics and tweens included), without services.
#pragma once
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

struct TestWorld {
    platform::World world;
    platform::PhysicsWorld physics{world};
    platform::Tweens tweens;
    float dt = 0.02f;   // one fixed step per frame
    TestWorld() {
        platform::Time::time = 0;
        platform::Time::frameCount = 0;
        platform::Time::deltaTime = dt;
    }
    void frame() {
        using platform::Time;
        ++Time::frameCount;
        Time::deltaTime = dt;
        Time::time += dt;
        world.runStarts();
        world.runFixedUpdates();
        physics.step(Time::fixedDeltaTime);
        world.runUpdates();
        world.resumeSequences();
        tweens.advance(dt);
        world.removeDueObjects();
    }
    void runFor(float seconds) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) frame();
    }
    platform::SceneObject& object(const char* name, platform::Vec3 position, platform::SceneObject* parent = nullptr) {
        auto& o = world.createObject(name, parent);
        o.setPosition(position);
        return o;
    }
};
