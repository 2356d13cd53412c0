// bench/level_frame.cpp - the whole rendered frame of each of the six levels at 540 x 960, the
// level's scenery and palette on, and with its props taken out (the look before the scenery): the
// scene is played a few seconds in by its win script, then collected and drawn every iteration.
// Counters: draw calls, mesh instances and characters drawn, and the CPU part the renderer spends
// building the batches (rendererBuildMs) apart from the software rasteriser's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/engine.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/render/scenery.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"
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

void BM_LevelFrame(benchmark::State& state) {
    HeadlessGpu& gpu = HeadlessGpu::get();
    if (!gpu.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    const int level = int(state.range(0));
    const bool scenery = state.range(1) != 0;
    const std::filesystem::path source = RUNNER_SOURCE_DIR;
    Engine::resetForFreshRun();
    EngineServices services;
    services.store = ProgressStore::inMemory();
    services.store->setInt("start", 1);
    services.store->setInt("SCENEX", level);
    char script[32];
    std::snprintf(script, sizeof script, "level%02d.win.json", level);
    auto input = makeScriptedInput(readFile(source / "tests/levels" / script),
                                   [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
    if (!input) {   // a level measured standing still is not the level played
        state.SkipWithError((std::string(script) + ": " + input.error()).c_str());
        return;
    }
    services.input = std::move(input).value();
    Engine engine(std::move(services));
    if (auto r = engine.start(source / "assets/scenes/build.json", 0); !r) {
        state.SkipWithError(r.error().c_str());
        return;
    }
    for (int i = 0; i < 400; ++i) engine.frame(1.0f / 60);   // a few seconds into the level
    if (!scenery) {
        std::vector<PropField*> fields;
        engine.world().findAll(fields);
        for (PropField* f : fields) f->clear();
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
    state.counters["characters"] = gpu.renderer->stats().characters;
    state.counters["rendererBuildMs"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    Engine::resetClassWideState();
}
BENCHMARK(BM_LevelFrame)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"level", "scenery"})
    ->Unit(benchmark::kMillisecond);

}   // namespace

// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
