// tests/support/test_world.h - a world stepped like the engine's frame, without services.
#pragma once
#include "platform/core/time.h"
#include "platform/scene/world.h"

struct TestWorld {
    platform::World world;
    float dt = 0.02f;
    TestWorld() {
        platform::Time::time = 0;
        platform::Time::frameCount = 0;
    }
    void frame() {
        using platform::Time;
        ++Time::frameCount;
        Time::deltaTime = dt;
        Time::time += dt;
        world.runStarts();
        world.runUpdates();
        world.resumeSequences();
        world.removeDueObjects();
    }
    void runFor(float seconds) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) frame();
    }
};
