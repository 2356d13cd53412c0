// bench/render_frame.cpp - two parts of drawing a frame with 100 to 20,000 characters on a road (20
// a row, 0.6 m apart: past 5,000 the far rows are wholly in the fog and are not drawn, which the
// counter characters, the ones drawn, shows). Each character is one rigged instance posed on the GPU.
// BM_DrawCrowd: the renderer's whole draw of a prepared frame list, on the headless GL context.
//   Our CPU part is buildMs (culling and batching the instances, one per character) plus uploadMs
//   (handing them to GL): cpuPartMs. rendererCpuMs is the whole call, the software driver's vertex
//   shading and rasterising included. Draw calls are a counter: they must not grow with the
//   characters (one per model and detail level in view).
// BM_CollectCrowd: the scene side only, collecting that many characters of a live world into the
//   frame list (no GL; counter characters, as collected). Each character is a leader (with its
//   animator) holding the object that draws it, the leaders under one group object, as in a level.
//   moving:0, standing: where each stands is kept from the last frame; moving:1, every leader moved
//   in the group since the last frame; moving:2, the group moved and the leaders stand in it (a
//   crowd walking down the road, the game's everyday case).
// BM_DrawnCrowdFrame: our whole CPU part of a drawn frame, as a level has it: the group of
//   BM_CollectCrowd walks on with the camera riding along, then the scene is collected into the
//   frame list and the renderer builds and uploads it. Its time is the three (collectMs + buildMs +
//   uploadMs = cpuPartMs); the software driver's shading and rasterising after them are not ours and
//   not timed. Counters: characters (drawn), draw calls, and the parts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <glm/gtc/matrix_transform.hpp>

#include "characters/character_renderer.h"
#include "characters/character_rig.h"
#include "platform/anim/animator.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "support/headless_gpu.h"

using namespace platform;
using namespace platform::render;
using namespace characters;

namespace {

Frame crowdFrame(int characters) {
    Frame f;
    f.camera.position = {0, 9, -9};
    f.camera.rotation = lookRotation({0, -0.6f, 1});
    MeshDraw road;
    road.mesh = MeshLibrary::builtin(BuiltinMesh::Plane);
    road.model = glm::scale(glm::translate(Mat4(1.0f), {0, 0.01f, 60}), Vec3{8, 1, 140});
    road.color = {0.56f, 0.58f, 0.66f, 1};
    road.texture = TextureLibrary::builtin(BuiltinTexture::Checker);
    f.meshes.push_back(road);
    // Six skins, every 25th with the banner, four states: the models and clips are made once,
    // before the timing, as a scene's characters make theirs when their look first shows.
    const char* states[] = {"Running", "Yes", "No", "Walking"};
    for (int i = 0; i < characters; ++i) {
        RigDraw& c = f.rigs.emplace_back();
        c.model = glm::translate(Mat4(1.0f), {float(i % 20) * 0.4f - 4, 0, float(i / 20) * 0.6f});
        c.rig = characterModel(lookSkin("leader", i), i % 25 == 0);
        c.clip = characterClip(c.rig, states[i % 4]);
        c.time = i * 0.13f;
    }
    return f;
}

void BM_DrawCrowd(benchmark::State& state) {
    HeadlessGpu& gpu = HeadlessGpu::get();
    if (!gpu.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    Frame f = crowdFrame(static_cast<int>(state.range(0)));
    gpu.renderer->draw(f, 540, 960);   // uploads and font baking happen once, outside the timing
    double cpu = 0, build = 0, upload = 0;
    int width = 0, height = 0;
    for (auto _ : state) {
        gpu.renderer->draw(f, 540, 960);
        cpu += gpu.renderer->stats().cpuMilliseconds;
        build += gpu.renderer->stats().buildMilliseconds;
        upload += gpu.renderer->stats().uploadMilliseconds;
        // The software driver rasterises on threads of its own after the call returns: wait for it
        // here, so that it does not share the machine with the next frame's build.
        state.PauseTiming();
        benchmark::DoNotOptimize(gpu.renderer->readPixels(width, height).data());
        state.ResumeTiming();
    }
    state.counters["buildMs"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    state.counters["uploadMs"] = benchmark::Counter(upload, benchmark::Counter::kAvgIterations);
    state.counters["cpuPartMs"] = benchmark::Counter(build + upload, benchmark::Counter::kAvgIterations);
    state.counters["drawCalls"] = gpu.renderer->stats().drawCalls;
    state.counters["instances"] = gpu.renderer->stats().instances;
    state.counters["characters"] = gpu.renderer->stats().rigs;
    state.counters["rendererCpuMs"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawCrowd)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CollectCrowd(benchmark::State& state) {
    World world;
    SceneObject& group = world.createObject("group");
    std::vector<SceneObject*> leaders;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& leader = world.createObject("leader", &group);
        leader.setLocalPosition({float(i % 20) * 0.4f, 0, float(i / 20) * 0.6f});
        world.addComponent<Animator>(leader).play("Running");
        world.addComponent<CharacterRenderer>(world.createObject("skin", &leader)).skin = i;
        leaders.push_back(&leader);
    }
    const int moving = static_cast<int>(state.range(1));
    Frame f;
    float step = 0;
    for (auto _ : state) {
        if (moving != 0) {   // outside the timing: a running crowd is placed anew
            state.PauseTiming();
            step += 0.01f;
            if (moving == 1)
                for (SceneObject* leader : leaders)
                    leader->setLocalPosition(leader->localPosition() + Vec3(0, 0, step));
            else
                group.setLocalPosition(group.localPosition() + Vec3(0, 0, step));
            state.ResumeTiming();
        }
        collectFrame(world, f);
        benchmark::DoNotOptimize(f.rigs.data());
    }
    state.counters["characters"] = double(f.rigs.size());
}
BENCHMARK(BM_CollectCrowd)
    ->ArgsProduct({{100, 1000, 5000, 20000}, {0, 1, 2}})
    ->ArgNames({"", "moving"})
    ->Unit(benchmark::kMicrosecond);

void BM_DrawnCrowdFrame(benchmark::State& state) {
    HeadlessGpu& gpu = HeadlessGpu::get();
    if (!gpu.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    World world;
    SceneObject& group = world.createObject("group");
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& leader = world.createObject("leader", &group);
        leader.setLocalPosition({float(i % 20) * 0.4f - 4, 0, float(i / 20) * 0.6f});
        world.addComponent<Animator>(leader).play("Running");
        world.addComponent<CharacterRenderer>(world.createObject("skin", &leader)).skin = i;
    }
    SceneObject& eye = world.createObject("camera", &group);
    eye.setLocalPosition({0, 9, -9});
    eye.setLocalRotation(lookRotation({0, -0.6f, 1}));
    world.addComponent<Camera>(eye);
    Frame f;
    int width = 0, height = 0;
    auto drawFrame = [&] {
        group.setLocalPosition(group.localPosition() + Vec3(0, 0, 0.1f));   // 6 m/s at 60 frames a second
        const auto start = std::chrono::steady_clock::now();
        collectFrame(world, f);
        const double collect =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        gpu.renderer->draw(f, 540, 960);
        return collect;
    };
    drawFrame();   // the looks baked, the clips made and uploaded once, outside the timing
    double collect = 0, build = 0, upload = 0;
    for (auto _ : state) {
        const double c = drawFrame();
        const RenderStats& stats = gpu.renderer->stats();
        collect += c;
        build += stats.buildMilliseconds;
        upload += stats.uploadMilliseconds;
        state.SetIterationTime((c + stats.buildMilliseconds + stats.uploadMilliseconds) / 1e3);
        // The software driver rasterises on threads of its own after the call returns: wait for it
        // here, so that it does not share the machine with the next frame.
        benchmark::DoNotOptimize(gpu.renderer->readPixels(width, height).data());
    }
    state.counters["collectMs"] = benchmark::Counter(collect, benchmark::Counter::kAvgIterations);
    state.counters["buildMs"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    state.counters["uploadMs"] = benchmark::Counter(upload, benchmark::Counter::kAvgIterations);
    state.counters["cpuPartMs"] = benchmark::Counter(collect + build + upload, benchmark::Counter::kAvgIterations);
    state.counters["drawCalls"] = gpu.renderer->stats().drawCalls;
    state.counters["characters"] = gpu.renderer->stats().rigs;
}
// The time is ours alone, a few hundredths of the wall clock's: a set count of frames, not a time.
BENCHMARK(BM_DrawnCrowdFrame)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}   // namespace

// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
