// bench/crowd_frame.cpp - whole engine frames (fixed step, contacts, every behaviour's per-frame
// call, tweens, removals; no drawing) of a crowd of leaders:
//
// CrowdWorkload/N/frames:F: the reference crowd workload, laid out as its twin in the general engine
//   (../shared/peer), mirrored to walk along +z. N rival-leader prefabs (real TheLeader: skin swap,
//   chase, dissolve; sphere trigger of radius 0.2 at the prefab's centre) in a square grid of
//   ceil(sqrt(N)) columns at 0.5 m, its first row on one kinematic group object that its fixed step
//   moves 10 m/s along +z, the other rows behind. Each leader starts 0.3 m to the side of its slot
//   and 0.3 m behind it, and chases the slot at 4 m/s. 200 trigger boxes of 3 x 2 x 1 m along the L
//   metres the group walks in the run (L = 0.2 * (50 + F): 410 m for F = 2,000): box j at
//   x = (((j * 37) % 11) / 10 - 0.5) * W (W = columns * 0.5), y = 0.5, z = 5 + (j + 0.5) * L / 200.
//   An entry sets the leader's skinID to j % 3 (the stored choice is 5, so the leader keeps it and
//   shows it) and its canDissolve to j % 2 == 1. Frame 0.02 s = exactly one fixed step; 50 warm-up
//   frames, then the median of F frames. Counters: entries (box entries per frame over the whole
//   run, as the twin counts them), leaders, steps (fixed steps per frame), allocs (heap allocations
//   per measured frame), skinChanges and dissolving (leaders, at the end).
// CrowdLevel/N: the third crowd level played by its win script from the loader, N leaders added to
//   the group on the level's first frame (rows of 15 at 0.2 m behind it); frame 1/60 s; median frame from then until
//   the win panel (or the script's end). Counters: joins, deaths, entries (contact begins per frame), won.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "crowd/crowd_formation.h"
#include "crowd/the_leader.h"
#include "movement/player_movement.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_file.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "support/crowd_workload.h"

// Every heap allocation of the process is counted, so a frame that allocates shows it.
namespace {
std::size_t gAllocations = 0;
// Out of line, so the compiler does not pair our new with free and warn about it.
[[gnu::noinline]] void* countedAllocation(std::size_t size, std::size_t align) {
    ++gAllocations;
    void* p = align <= alignof(std::max_align_t) ? std::malloc(size ? size : 1)
                                                 : std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    return p;
}
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}   // namespace
void* operator new(std::size_t size) { return countedAllocation(size, 0); }
void* operator new[](std::size_t size) { return countedAllocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAllocation(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAllocation(size, std::size_t(a)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

using namespace platform;
using crowd::TheLeader;

namespace {

using Clock = std::chrono::steady_clock;

using crowd_workload::median;
using crowd_workload::quietServices;

void CrowdWorkload(benchmark::State& state) {
    for (auto _ : state) {
        const crowd_workload::Result r = crowd_workload::run(
            int(state.range(0)), [] { return gAllocations; }, int(state.range(1)));
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.medianSeconds);
        state.counters["entries"] = r.entriesPerFrame;
        state.counters["steps"] = r.stepsPerFrame;
        state.counters["allocs"] = r.allocationsPerFrame;
        state.counters["leaders"] = double(state.range(0));
        state.counters["skinChanges"] = r.skinChanges;
        state.counters["dissolving"] = r.dissolving;
        state.counters["groupZ"] = r.groupZ;
    }
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CrowdLevel(benchmark::State& state) {
    const int added = int(state.range(0));
    const std::filesystem::path levels = std::filesystem::path(RUNNER_ASSET_DIR) / "../tests/levels";
    for (auto _ : state) {
        Engine::resetClassWideState();
        Random::seed(1);
        Time::time = 0;
        Time::frameCount = 0;
        Screen::width = 540;
        Screen::height = 960;
        EngineServices s = quietServices();
        auto input = makeScriptedInput(readFile(levels / "level05.win.json"),
                                       [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
        if (!input) {
            state.SkipWithError(input.error().c_str());
            return;
        }
        s.input = std::move(input).value();
        s.store->setInt("start", 1);
        s.store->setInt("CURRENTLEVEL", 3);
        s.store->setInt("NEXTLEVEL", 4);
        s.store->setInt("SCENEX", 3);
        Engine engine(std::move(s));
        if (!engine.start(levels / "crowd_build.json")) {
            state.SkipWithError("no build");
            return;
        }
        shell::LevelLoader::instance->totalLevels = 3;
        for (int i = 0; i < 60 && !movement::PlayerMovement::instance; ++i) engine.frame(1.0f / 60);
        engine.frame(1.0f / 60);   // the level's first frame: every behaviour has started
        auto* group = movement::PlayerMovement::instance.get();
        if (!group) {
            state.SkipWithError("level did not load");
            return;
        }
        // The added leaders stand behind the group's own in rows of 15 at 0.2 m, 2.8 m wide: the
        // road is 4 m wide.
        auto* formation = group->object().getComponent<crowd::CrowdFormation>();
        constexpr int kColumns = 15;
        for (int i = 0; i < added; ++i)
            formation->addCrowdToTeam(group->object().position() +
                                      Vec3((float(i % kColumns) - 7) * 0.2f, 0, -1 - float(i / kColumns) * 0.2f));
        // Census: every leader seen, and every death, counted between the timed frames.
        std::unordered_set<std::uint64_t> seen, dead;
        std::vector<TheLeader*> census;
        auto key = [](const TheLeader& l) {
            return (std::uint64_t(l.object().id().index) << 32) | l.object().id().generation;
        };
        auto takeCensus = [&] {
            census.clear();
            engine.world().findAll(census, true);
            for (TheLeader* l : census) {
                if (!l->isOpponent) seen.insert(key(*l));
                if (l->hasKilled) dead.insert(key(*l));
            }
        };
        takeCensus();
        const std::size_t before = seen.size();
        const std::uint64_t beginsBefore = engine.physics().beginCount();
        std::vector<double> times;
        bool won = false;
        for (int f = 0; f < 60 * 60 && !won; ++f) {
            const auto t0 = Clock::now();
            engine.frame(1.0f / 60);
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            takeCensus();
            won = shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->WinPanel->activeSelf();
        }
        state.SetIterationTime(median(times));
        state.counters["joins"] = double(seen.size() - before);
        state.counters["deaths"] = double(dead.size());
        state.counters["entries"] = double(engine.physics().beginCount() - beginsBefore) / double(times.size());
        state.counters["frames"] = double(times.size());
        state.counters["won"] = won;
    }
}

}   // namespace

// The engine's twin runs 200 measured frames above 20,000 leaders (bench/compare.py): so does the
// second 100,000, the same workload beside it.
BENCHMARK(CrowdWorkload)
    ->ArgNames({"", "frames"})
    ->Args({100, 2000})
    ->Args({1000, 2000})
    ->Args({5000, 2000})
    ->Args({20000, 2000})
    ->Args({100000, 2000})
    ->Args({100000, 200})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CrowdLevel)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
