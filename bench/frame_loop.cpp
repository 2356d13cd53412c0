// bench/frame_loop.cpp - the cost of the frame loop itself: 10,000 behaviours, each doing a little
// work in its per-frame call (a counter and a small move of its object), all bookkeeping included.
#include <benchmark/benchmark.h>

#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/scene/registry.h"

namespace {

using namespace platform;

class Drifter : public Behaviour {
public:
    float phase = 0;
    void update() override {
        phase += Time::deltaTime;
        Vec3 p = transform().localPosition();
        p.x += 0.001f;
        transform().setLocalPosition(p);
    }
};

// Behaviours that never override a per-frame call: they must cost nothing per frame.
class Idle : public Behaviour {};

// Registered on first use, as a scene-file type would be.
void registerTypes() {
    static const bool registered = [] {
        Registry::registerType<Drifter>("Drifter");
        Registry::registerType<Idle>("Idle");
        return true;
    }();
    (void)registered;
}

template <class T> void frameWith(benchmark::State& state) {
    registerTypes();
    Engine::resetForFreshRun();
    Engine engine(EngineServices{});
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        SceneObject& o = engine.world().createObject("o");
        engine.world().addComponent<T>(o);
    }
    engine.frame(1.0f / 60);   // starts
    for (auto _ : state) engine.frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * count);   // items/s: behaviour-frames per second
    // Seconds per behaviour per frame (printed with its SI prefix, e.g. 6.5n = 0.0065 us).
    state.counters["per_behaviour"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameWithWorkingBehaviours(benchmark::State& state) { frameWith<Drifter>(state); }
void BM_FrameWithIdleBehaviours(benchmark::State& state) { frameWith<Idle>(state); }

}   // namespace

BENCHMARK(BM_FrameWithWorkingBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
