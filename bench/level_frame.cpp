// bench/level_frame.cpp - the whole rendered frame of each of the six levels at 540 x 960, the
// level's scenery and palette on, and with its props taken out (the look before the scenery): the
// scene is played a few seconds in by its win script, then collected and drawn every iteration.
// Counters: draw calls, mesh instances and characters drawn, and the CPU part the renderer spends
// building the batches (rendererBuildMs) apart from the software rasteriser's time.
// BM_LevelSeconds: each level played by its win script at 1/60 s for up to 30 s (to its win panel),
//   every frame simulated and every fourth one also collected and drawn as the window game draws;
//   the median frame of the first 15 s beside the median of the rest (first15Ms, restMs: the
//   simulation plus the drawing), each split into the simulation (Sim), our CPU part of the drawing
//   (Build) and the whole drawing (Draw); frames counts the frames played.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/engine.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "shell/core_loop_ui.h"
#include "shell/scenery.h"
#include "support/headless_gpu.h"

using namespace platform;
using namespace platform::render;

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level of build index `level`, reached through the loader and driven by its win script, in
// `engine`; false (the benchmark skipped with the reason) when it cannot be: a level measured
// standing still is not the level played.
bool startLevel(benchmark::State& state, int level, std::optional<Engine>& engine) {
    const std::filesystem::path source = RUNNER_SOURCE_DIR;
    EngineServices services;
    services.store = ProgressStore::inMemory();
    services.store->setInt("start", 1);
    services.store->setInt("SCENEX", level);
    char script[32];
    std::snprintf(script, sizeof script, "level%02d.win.json", level);
    auto input = makeScriptedInput(readFile(source / "tests/levels" / script),
                                   [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
    if (!input) {
        state.SkipWithError((std::string(script) + ": " + input.error()).c_str());
        return false;
    }
    services.input = std::move(input).value();
    engine.emplace(std::move(services));
    if (auto r = engine->start(source / "assets/scenes/build.json", 0); !r) {
        state.SkipWithError(r.error().c_str());
        return false;
    }
    return true;
}

void BM_LevelFrame(benchmark::State& state) {
    HeadlessGpu& gpu = HeadlessGpu::get();
    if (!gpu.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    const int level = int(state.range(0));
    const bool scenery = state.range(1) != 0;
    Engine::resetForFreshRun();
    std::optional<Engine> started;
    if (!startLevel(state, level, started)) return;
    Engine& engine = *started;
    for (int i = 0; i < 400; ++i) engine.frame(1.0f / 60);   // a few seconds into the level
    if (!scenery) {
        std::vector<shell::PropField*> fields;
        engine.world().findAll(fields);
        for (shell::PropField* f : fields) f->clear();
    }
    Frame frame;
    double build = 0;
    for (auto _ : state) {
        collectFrame(engine.world(), frame, [](Frame& f) { ui::collectDraws(f.ui); });
        gpu.renderer->draw(frame, 540, 960);
        build += gpu.renderer->stats().buildMilliseconds;
    }
    state.counters["drawCalls"] = gpu.renderer->stats().drawCalls;
    state.counters["instances"] = gpu.renderer->stats().instances;
    state.counters["characters"] = gpu.renderer->stats().rigs;
    state.counters["rendererBuildMs"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    Engine::resetClassWideState();
}
BENCHMARK(BM_LevelFrame)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"level", "scenery"})
    ->Unit(benchmark::kMillisecond);

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_LevelSeconds(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    HeadlessGpu& gpu = HeadlessGpu::get();
    if (!gpu.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    const int level = int(state.range(0));
    for (auto _ : state) {
        Engine::resetForFreshRun();
        std::optional<Engine> started;
        if (!startLevel(state, level, started)) return;
        Engine& engine = *started;
        Frame frame;
        double drawn = 0;
        bool drawThis = false;
        engine.setRenderer([&] {
            drawn = 0;
            if (!drawThis) return;
            const auto t0 = Clock::now();
            collectFrame(engine.world(), frame, [](Frame& f) { ui::collectDraws(f.ui); });
            gpu.renderer->draw(frame, 540, 960);
            drawn = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        });
        // Until the level's scene runs: the loader's frames are not the level's.
        for (int i = 0; i < 60 && engine.scenes().activeBuildIndex() == 0; ++i) engine.frame(1.0f / 60);
        std::vector<double> whole[2], sim[2], build[2], draw[2];
        bool won = false;
        int frames = 0;
        for (; frames < 30 * 60 && !won; ++frames) {
            drawThis = frames % 4 == 0;
            const auto t0 = Clock::now();
            engine.frame(1.0f / 60);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const int part = frames < 15 * 60 ? 0 : 1;
            sim[part].push_back(ms - drawn);
            if (drawThis) {
                whole[part].push_back(ms);
                build[part].push_back(gpu.renderer->stats().buildMilliseconds);
                draw[part].push_back(drawn);
            }
            won = shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->WinPanel &&
                  shell::CoreLoopUi::instance->WinPanel->activeSelf();
        }
        state.counters["first15Ms"] = medianOf(whole[0]);
        state.counters["restMs"] = medianOf(whole[1]);
        state.counters["first15SimMs"] = medianOf(sim[0]);
        state.counters["restSimMs"] = medianOf(sim[1]);
        state.counters["first15BuildMs"] = medianOf(build[0]);
        state.counters["restBuildMs"] = medianOf(build[1]);
        state.counters["first15DrawMs"] = medianOf(draw[0]);
        state.counters["restDrawMs"] = medianOf(draw[1]);
        state.counters["frames"] = frames;
        state.SetIterationTime(medianOf(whole[0]) / 1e3);
    }
    Engine::resetClassWideState();
}
BENCHMARK(BM_LevelSeconds)
    ->DenseRange(1, 6)
    ->ArgName("level")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}   // namespace

// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
