// bench/startup.cpp - start-up of the game's own build order on a fresh in-memory store:
// BM_StartUpToFirstFrame: services, the build order, the loader scene and its first frame.
// BM_StartUpToFirstLevelFrame: the same, then 1/60 s frames until the first level's scene is
//   loaded and has run its first frame (the loader waits 0.1 s of game time first; counter frames).
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/scene/scene_file.h"

namespace {

using namespace platform;

void BM_StartUpToFirstFrame(benchmark::State& state) {
    std::size_t objects = 0;
    for (auto _ : state) {
        Engine::resetForFreshRun();
        Engine engine(EngineServices{});
        auto started = engine.start(assetDir() / "scenes" / "build.json");
        if (!started) state.SkipWithError(started.error().c_str());
        engine.frame(1.0f / 60);
        objects = engine.world().objectCount();
    }
    state.counters["objects"] = double(objects);   // the loader scene's, built and framed
}

void BM_StartUpToFirstLevelFrame(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        Engine::resetClassWideState();
        Engine engine(EngineServices{});
        auto started = engine.start(assetDir() / "scenes" / "build.json");
        if (!started) state.SkipWithError(started.error().c_str());
        frames = 0;
        while (engine.scenes().activeBuildIndex() == 0 && frames < 600) {
            engine.frame(1.0f / 60);
            ++frames;
        }
        engine.frame(1.0f / 60);   // the level's first frame
        ++frames;
        if (engine.scenes().activeBuildIndex() == 0) state.SkipWithError("the first level never loaded");
    }
    state.counters["frames"] = frames;
}

}   // namespace

BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstLevelFrame)->Unit(benchmark::kMillisecond);
// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
