// One physics step of a crowd: N leaders (kinematic capsules under one group body, as the crowd
// levels build them) walking through 200 trigger volumes, contact-begin calls included.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "platform/scene/world.h"

using namespace platform;

namespace {

struct CountContacts : Behaviour {
    long count = 0;
    void onTriggerEnter(Collider&) override { ++count; }
};

void PhysicsCrowdStep(benchmark::State& state) {
    const int leaders = static_cast<int>(state.range(0));
    World world;
    PhysicsWorld physics(world);
    auto& group = world.createObject("group");
    auto& body = world.addComponent<Rigidbody>(group);
    body.isKinematic = true;
    auto& counter = world.addComponent<CountContacts>(group);
    auto& holder = world.createObject("holder", &group);
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(leaders))));
    for (int i = 0; i < leaders; ++i) {
        auto& leader = world.createObject("leader", &holder);
        leader.setLocalPosition({(i % columns - columns / 2) * 0.6f, 0.9f, (i / columns) * 0.6f});
        auto& capsule = world.addComponent<CapsuleCollider>(leader);
        capsule.radius = 0.25f;
        capsule.height = 1.8f;
    }
    // Fans, obstacles and gates along a road 400 units long, across its width.
    constexpr int kTriggers = 200;
    for (int t = 0; t < kTriggers; ++t) {
        auto& volume = world.createObject("volume");
        volume.setPosition({static_cast<float>((t * 7) % 9 - 4), 1, 10.0f + t * 2.0f});
        auto& box = world.addComponent<BoxCollider>(volume);
        box.size = {1.5f, 2, 1.5f};
        box.isTrigger = true;
    }
    float z = 0;
    for (auto _ : state) {
        z += 0.12f;   // a walk of 6 units a second
        if (z > 400) z = 0;
        group.setPosition({std::sin(z * 0.1f) * 2, 0, z});
        physics.step(0.02f);
    }
    state.counters["begins/step"] = benchmark::Counter(static_cast<double>(counter.count) / state.iterations());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}

}   // namespace

BENCHMARK(PhysicsCrowdStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
