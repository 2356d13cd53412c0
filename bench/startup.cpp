// bench/startup.cpp - start-up of the game's own build order:
// BM_StartUpToFirstFrame: services, the build order, the loader scene and its first frame, in this
//   process on a fresh in-memory store (counter: the loader scene's objects).
// BM_StartUpToFirstLevelFrame: the same, then 1/60 s frames until the first level's scene is
//   loaded and has run its first frame (the loader waits 0.1 s of game time first; counters: frames,
//   the objects of the world at the level's first frame).
// BM_HeadlessRunnerToFirstLevelFrame: the headless runner as a process, started and run to its
//   first level frame, then exited: the figure to set beside another engine's start-to-exit
//   (counters from its --startup-report line: frames, objects, the shared libraries it loaded).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene/scene_file.h"

extern char** environ;

namespace {

using namespace platform;

// Runs the runner with `args`, waits for it, and returns what it printed; "" when it failed.
std::string runRunner(std::vector<std::string> args) {
    args.insert(args.begin(), RUNNER_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, RUNNER_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char chunk[512];
    for (ssize_t got; spawned == 0 && (got = ::read(out[0], chunk, sizeof chunk)) > 0;) printed.append(chunk, got);
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return printed;
}

// The game's own build order started on a fresh in-memory store and played to the first level's
// first frame; returns the frames it took (0: the level never loaded) and leaves the engine there.
int playToFirstLevelFrame(Engine& engine) {
    if (!engine.start(assetDir() / "scenes" / "build.json")) return 0;
    int frames = 0;
    while (engine.scenes().activeBuildIndex() == 0 && frames < 600) {
        engine.frame(1.0f / 60);
        ++frames;
    }
    engine.frame(1.0f / 60);   // the level's first frame
    return engine.scenes().activeBuildIndex() == 0 ? 0 : frames + 1;
}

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
    std::size_t objects = 0;
    for (auto _ : state) {
        Engine::resetClassWideState();
        Engine engine(EngineServices{});
        frames = playToFirstLevelFrame(engine);
        if (frames == 0) state.SkipWithError("the first level never loaded");
        objects = engine.world().objectCount();
    }
    state.counters["frames"] = frames;
    state.counters["objects"] = double(objects);
}

void BM_HeadlessRunnerToFirstLevelFrame(benchmark::State& state) {
    int frames = 0;
    {
        Engine::resetClassWideState();
        Engine engine(EngineServices{});
        frames = playToFirstLevelFrame(engine);
    }
    if (frames == 0) {
        state.SkipWithError("the first level never loaded");
        return;
    }
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("runner_bench_startup_" + std::to_string(::getpid()));
    const std::vector<std::string> args = {"--headless", "--data-dir",           dataDir.string(),
                                           "--frames",   std::to_string(frames), "--startup-report"};
    std::string printed = runRunner(args);   // the store made, the files in the page cache
    for (auto _ : state) printed = runRunner(args);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    double ms = 0;
    int shownFrame = 0, buildIndex = 0, libraries = 0;
    std::size_t objects = 0;
    if (std::sscanf(printed.c_str(),
                    "startup: first level frame %lf ms after the program started (shown frame %d, build index %d, "
                    "%zu objects, %d shared libraries)",
                    &ms, &shownFrame, &buildIndex, &objects, &libraries) != 5) {
        state.SkipWithError(("the runner reported no first level frame: " + printed).c_str());
        return;
    }
    state.counters["frames"] = shownFrame;
    state.counters["objects"] = double(objects);   // the world's at the level's first frame
    state.counters["libraries"] = libraries;   // shared libraries loaded, the system's loader included
    state.counters["in_program_ms"] = ms;   // of it, from the program's own start to the level frame
}

}   // namespace

BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstLevelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessRunnerToFirstLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
