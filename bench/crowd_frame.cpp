// bench/crowd_frame.cpp - one whole frame of the third crowd level (fixed steps, contacts, every
// behaviour's per-frame call, the leaders' skin swap and dissolve; no drawing) with a group of
// 100, 1,000 or 5,000 leaders walking among 200 trigger volumes.
#include <benchmark/benchmark.h>

#include "crowd/crowd_formation.h"
#include "movement/player_movement.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/input_builder.h"

using namespace platform;

namespace {

class HeldPointer : public InputSource {
public:
    InputBuilder next;
    void sample(long, InputState& out) override { next.finishFrame(out); }
};

void CrowdFrame(benchmark::State& state) {
    const int leaders = int(state.range(0));
    Engine::resetClassWideState();   // every run of this function is a fresh game
    EngineServices s;
    s.store = ProgressStore::inMemory();
    s.store->setInt("start", 1);
    s.store->setInt("SCENEX", 3);
    s.store->setInt("CURRENTLEVEL", 5);
    s.analytics = makeRecordingAnalytics();
    s.haptics = makeRecordingHaptics();
    s.audio = makeNullAudio();
    auto input = std::make_unique<HeldPointer>();
    HeldPointer* pointer = input.get();
    s.input = std::move(input);
    Engine engine(std::move(s));
    if (!engine.start(std::filesystem::path(RUNNER_ASSET_DIR) / "../tests/levels/crowd_build.json")) {
        state.SkipWithError("no build");
        return;
    }
    for (int i = 0; i < 30 && !movement::PlayerMovement::instance; ++i) engine.frame(1.0f / 60);
    engine.frame(1.0f / 60);   // the level's first frame: every behaviour has started
    auto* group = movement::PlayerMovement::instance.get();
    if (!group) {
        state.SkipWithError("level did not load");
        return;
    }
    auto* formation = group->object().getComponent<crowd::CrowdFormation>();
    // A wide block of leaders behind the group's front, and inert trigger volumes beside the road.
    for (int i = group->allCharacters->childCount(); i < leaders; ++i)
        formation->addCrowdToTeam({(i % 8) * 0.45f - 1.6f, 0, -float(i / 8) * 0.45f});
    World& world = engine.world();
    for (int i = 0; i < 200; ++i) {
        SceneObject& volume = world.createObject("volume");
        volume.setPosition({i % 2 ? -6.0f : 6.0f, 0, float(i) * 1.5f});
        world.addComponent<BoxCollider>(volume).isTrigger = true;
    }
    pointer->next.pointerDown({270, 700});
    engine.frame(1.0f / 60);
    for (auto _ : state) {
        engine.frame(1.0f / 60);
        // Walk the same stretch of road over and over, before the first crowd.
        if (group->object().position().z > 12) group->rb->setPosition({0, 0, 0});
    }
    state.counters["leaders"] = double(group->allCharacters->childCount());
}

}   // namespace

BENCHMARK(CrowdFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
// main() is support/game_bench_main.cpp: it registers the game's behaviours first.
