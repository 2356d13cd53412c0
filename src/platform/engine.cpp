// src/platform/engine.cpp
#include "platform/engine.h"

#include <cstdio>
#include <optional>

#include "platform/core/class_wide.h"
#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/tween/tween.h"

namespace platform {

namespace {
Engine* gEngine = nullptr;
// More fixed steps than this in one frame (a long stall) are dropped rather than caught up.
constexpr int kMaxFixedStepsPerFrame = 8;
}   // namespace

// Built after the world and gone before it, so they can hold handles into it.
struct Engine::Systems {
    explicit Systems(World& world) : physics(world) {}
    PhysicsWorld physics;
    Tweens tweens;
};

Engine::Engine(EngineServices services) : services_(std::move(services)), previous_(gEngine) {
    // A world starts from the class-wide state its code declares, whatever ran in this process
    // before it; an engine made inside another (a tool's) shares the outer one's.
    if (!previous_) resetAllClassWide();
    registerEngineComponents();
    if (!services_.store) services_.store = ProgressStore::inMemory();
    if (!services_.analytics) services_.analytics = makeRecordingAnalytics();
    if (!services_.haptics) services_.haptics = makeNullHaptics();
    if (!services_.audio) services_.audio = makeNullAudio();
    world_ = std::make_unique<World>();
    systems_ = std::make_unique<Systems>(*world_);
    assets_ = [this](std::string_view kind, std::string_view name) -> const void* {
        if (kind == "sound") return services_.audio->clip(name);
        if (kind == "material") return render::findMaterial(name);
        return nullptr;
    };
    gEngine = this;
}

Engine::~Engine() {
    systems_.reset();
    world_.reset();
    gEngine = previous_;
}

Engine& Engine::current() {
    if (!gEngine) {
        std::fprintf(stderr, "fatal: no engine is running\n");
        std::abort();
    }
    return *gEngine;
}

bool Engine::exists() { return gEngine != nullptr; }

PhysicsWorld& Engine::physics() { return systems_->physics; }
Tweens& Engine::tweens() { return systems_->tweens; }

Result<void> Engine::start(const std::filesystem::path& buildFile, int firstScene) {
    if (Result<void> r = scenes_.readBuild(buildFile); !r) return r;
    return scenes_.loadNow(*world_, firstScene, &assets_);
}

void Engine::frame(float dt) {
    Time::deltaTime = dt;
    Time::time += dt;
    ++Time::frameCount;

    // 1. Input, sampled once for the whole frame.
    if (services_.input)
        services_.input->sample(Time::frameCount, input_);
    else
        input_ = InputState{};

    // 2. Before-first-frame calls of everything created and enabled since the last frame.
    if (std::string file = scenes_.takeSceneToStart(); !file.empty())
        runStartsOfLoad(file);
    else
        world_->runStarts();

    // 3. Fixed steps: behaviours, then the simulation, then the contacts that began in it.
    fixedAccumulator_ += dt;
    int steps = 0;
    while (fixedAccumulator_ + 1e-6 >= Time::fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        Time::inFixedStep = true;
        world_->runFixedUpdates();
        systems_->physics.step(Time::fixedDeltaTime);
        Time::inFixedStep = false;
        fixedAccumulator_ -= Time::fixedDeltaTime;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

    // 4. Per-frame calls: the interface's clicks first, then every behaviour (input readers first).
    eventSystem_.process(input_.pointerPressed, input_.pointerReleased, input_.pointer);
    world_->runUpdates();

    // 5. Delayed sequences whose wait is over.
    world_->resumeSequences();

    // 6. Tweens, then drawing.
    systems_->tweens.advance(dt);
    if (render_) render_();

    // 7. End of frame: due removals, then a requested scene load.
    world_->removeDueObjects();
    if (scenes_.hasPendingLoad()) {
        if (Result<void> r = scenes_.applyPendingLoad(*world_, &assets_); !r) {
            fatalError_ = r.error();
            log::error(fatalError_);
        }
    }
}

void Engine::runStartsOfLoad(const std::string& file) {
    // The first starts of a loaded scene still create it: a reference to nothing met in one ends
    // that load as it would in an awake, reported once, and the game stops as for any failed load.
    std::optional<SceneCreationError> failed;
    {
        World::SceneCreation creating(*world_);
        try {
            world_->runStarts();
        } catch (const SceneCreationError& e) {
            failed = e;
        }
    }
    if (!failed) return;
    const std::string place = world_->placeOf(*failed);
    fatalError_ = oneLine(file + ": " + (place.empty() ? "" : place + ": ") + failed->what());
    world_->removeAllButKept();
    log::error(fatalError_);
}

void Engine::resetClassWideState() { resetAllClassWide(); }

void Engine::resetForFreshRun(std::uint64_t seed) {
    Time::time = 0;
    Time::frameCount = 0;
    Time::deltaTime = 0;
    Time::inFixedStep = false;
    Random::seed(seed);
    Screen::width = 540;
    Screen::height = 960;
}

}   // namespace platform
