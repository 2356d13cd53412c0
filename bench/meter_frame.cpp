// Meter levels: one whole engine frame of a running meter level, and the runner walking a road of
// 10,000 spline points from start to end (per frame, and the whole road).
#include <benchmark/benchmark.h>

#include <fstream>

#include "meter/player_state.h"
#include "movement/traverse_spline.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "road/mesh_data_holder.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"

using namespace platform;

namespace {

std::unique_ptr<Engine> makeEngine() {
    Engine::resetForFreshRun();
    return std::make_unique<Engine>(EngineServices{});
}

// Level 4 (walls, water, grades, ten steps), running, measured frame by frame along its road.
void BM_MeterLevelFrame(benchmark::State& state) {
    auto engine = makeEngine();
    ProgressStore& store = engine->store();
    store.setInt(shell::keys::kStart, 1);
    store.setInt(shell::keys::kSceneIndex, 1);
    const std::filesystem::path build = std::filesystem::temp_directory_path() / "runner_bench_meter_build.json";
    std::ofstream(build) << "{ \"scenes\": [\"" << (assetDir() / "scenes/loader.json").string() << "\", \""
                         << (assetDir() / "scenes/level04.json").string() << "\"] }";
    if (!engine->start(build)) {
        state.SkipWithError("cannot start");
        return;
    }
    for (int i = 0; i < 20 && !meter::PlayerState::instance; ++i) engine->frame(1.0f / 60);
    if (!meter::PlayerState::instance) {
        state.SkipWithError("level did not load");
        return;
    }
    engine->frame(1.0f / 60);
    meter::PlayerState::instance->onStartingPlaying();
    int frames = 0;
    for (auto _ : state) {
        engine->frame(1.0f / 60);
        // Back to the start before the stair ends the run, so every frame measured is a running one.
        if (++frames == 900) {
            state.PauseTiming();
            auto& traverse = *meter::PlayerState::instance->traverseSpline;
            traverse.currentSplinePoint = 0;
            traverse.lerpPecent = 0;
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MeterLevelFrame)->Unit(benchmark::kMicrosecond);

// A winding road of 10,000 points and a bare runner (no physics body, so no wall sweeps).
struct LongRoad {
    std::unique_ptr<Engine> engine = makeEngine();
    movement::TraverseSpline* traverse = nullptr;
    LongRoad() {
        World& world = engine->world();
        auto& holder = world.addComponent<road::MeshDataHolder>(world.createObject("Road"));
        for (int i = 0; i < 10000; ++i) {
            const float a = i * 0.01f;
            holder.splinePoints.emplace_back(Vec3(std::sin(a) * 20, 0, i * 0.5f), Vec3(std::cos(a) * 0.2f, 0, 1));
        }
        SceneObject& runner = world.createObject("Runner");
        traverse = &world.addComponent<movement::TraverseSpline>(runner);
        traverse->road = &holder;
        traverse->traversalSpeed = 30;
        engine->frame(1.0f / 60);
    }
};

void BM_LongRoadPerFrame(benchmark::State& state) {
    LongRoad road;
    for (auto _ : state) {
        road.traverse->update();
        if (road.traverse->atTheLastSplinePoint) {
            road.traverse->atTheLastSplinePoint = false;
            road.traverse->currentSplinePoint = 0;
        }
    }
}
BENCHMARK(BM_LongRoadPerFrame);

void BM_LongRoadWholeWalk(benchmark::State& state) {
    LongRoad road;
    Time::deltaTime = 1.0f / 60;
    long steps = 0;
    for (auto _ : state) {
        road.traverse->currentSplinePoint = 0;
        road.traverse->lerpPecent = 0;
        road.traverse->atTheLastSplinePoint = false;
        while (!road.traverse->atTheLastSplinePoint) {
            road.traverse->update();
            ++steps;
        }
    }
    state.counters["frames/walk"] = benchmark::Counter(double(steps) / state.iterations());
}
BENCHMARK(BM_LongRoadWholeWalk)->Unit(benchmark::kMillisecond);

}   // namespace

// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
