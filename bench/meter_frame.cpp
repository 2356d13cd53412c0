// Meter levels: whole engine frames of level 4 played by its win script while its runner runs
// (median; counters: running frames, road points passed and contact begins per frame), and the
// runner walking a road of 10,000 spline points from start to end (per frame, and the whole road).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "meter/player_state.h"
#include "movement/traverse_spline.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/widgets.h"
#include "road/mesh_data_holder.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"

using namespace platform;

namespace {

std::unique_ptr<Engine> makeEngine() {
    Engine::resetForFreshRun();
    return std::make_unique<Engine>(EngineServices{});
}

// Level 4 (walls, water, grades, ten steps) played by its win script from the loader, as a player
// steers it round its walls: the median of the frames in which the runner runs.
void BM_MeterLevelFrame(benchmark::State& state) {
    const std::filesystem::path build = std::filesystem::temp_directory_path() / "runner_bench_meter_build.json";
    std::ofstream(build) << "{ \"scenes\": [\"" << (assetDir() / "scenes/loader.json").string() << "\", \""
                         << (assetDir() / "scenes/level04.json").string() << "\"] }";
    std::ifstream scriptFile(assetDir() / "../tests/levels/level04.win.json");
    const std::string script((std::istreambuf_iterator<char>(scriptFile)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        Engine::resetForFreshRun();
        EngineServices services;
        auto input =
            makeScriptedInput(script, [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
        if (!input) {
            state.SkipWithError(input.error().c_str());
            return;
        }
        services.input = std::move(input).value();
        Engine engine(std::move(services));
        ProgressStore& store = engine.store();
        store.setInt(shell::keys::kStart, 1);
        store.setInt(shell::keys::kCurrentLevel, 4);
        store.setInt(shell::keys::kNextLevel, 5);
        store.setInt(shell::keys::kSceneIndex, 1);
        if (!engine.start(build)) {
            state.SkipWithError("cannot start");
            return;
        }
        std::vector<double> times;
        double pointsPassed = 0;
        std::uint64_t begins = 0;
        for (int f = 0; f < 60 * 60; ++f) {
            meter::PlayerState* player = meter::PlayerState::instance.get();
            movement::TraverseSpline* traverse = player ? player->traverseSpline.get() : nullptr;
            const bool running = traverse && traverse->traversalSpeed > 0 && !traverse->atTheLastSplinePoint;
            const int pointBefore = traverse ? traverse->currentSplinePoint : 0;
            const std::uint64_t beginsBefore = engine.physics().beginCount();
            const auto t0 = std::chrono::steady_clock::now();
            engine.frame(1.0f / 60);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!running || meter::PlayerState::instance.get() != player) {
                if (!times.empty()) break;   // the run is over
                continue;
            }
            times.push_back(seconds);
            pointsPassed += traverse->currentSplinePoint - pointBefore;
            begins += engine.physics().beginCount() - beginsBefore;
        }
        if (times.empty()) {
            state.SkipWithError("the runner never ran");
            return;
        }
        const double frames = double(times.size());
        std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["frames"] = frames;
        state.counters["points/frame"] = pointsPassed / frames;
        state.counters["begins/frame"] = double(begins) / frames;
    }
}
BENCHMARK(BM_MeterLevelFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
    Time::deltaTime = 1.0f / 60;   // a fresh engine's frame time is 0: the runner would not move
    double pointsPassed = 0;
    for (auto _ : state) {
        const int before = road.traverse->currentSplinePoint;
        road.traverse->update();
        pointsPassed += road.traverse->currentSplinePoint - before;
        if (road.traverse->atTheLastSplinePoint) {
            road.traverse->atTheLastSplinePoint = false;
            road.traverse->currentSplinePoint = 0;
        }
    }
    state.counters["points/frame"] = pointsPassed / double(state.iterations());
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
