// bench/startup.cpp - from nothing to the first frame: services, the build order, the loader scene.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/scene/scene_file.h"

namespace {

using namespace platform;

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Engine::resetClassWideState();
        Engine engine(EngineServices{});
        auto started = engine.start(assetDir() / "scenes" / "build.json");
        if (!started) state.SkipWithError(started.error().c_str());
        engine.frame(1.0f / 60);
    }
}

}   // namespace

BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);
// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
