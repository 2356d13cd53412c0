// tests/support/test_world.h - a bare world stepped by the engine's own frame: no scene, no input,
// null services. At the default dt of 0.02 s every frame runs exactly one fixed step.
#pragma once
#include <memory>

#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

struct TestWorld {
    std::unique_ptr<platform::Engine> engine = freshEngine();
    platform::World& world = engine->world();
    platform::PhysicsWorld& physics = engine->physics();
    platform::Tweens& tweens = engine->tweens();
    float dt = 0.02f;   // one fixed step per frame

    TestWorld() { platform::Time::deltaTime = dt; }
    ~TestWorld() { engine.reset(); }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    void frame() { engine->frame(dt); }
    void runFor(float seconds) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) frame();
    }
    platform::SceneObject& object(const char* name, platform::Vec3 position, platform::SceneObject* parent = nullptr) {
        auto& o = world.createObject(name, parent);
        o.setPosition(position);
        return o;
    }

private:
    static std::unique_ptr<platform::Engine> freshEngine() {
        platform::Engine::resetForFreshRun();
        return std::make_unique<platform::Engine>(platform::EngineServices{});
    }
};
