// src/platform/engine.cpp
#include "platform/engine.h"

#include <algorithm>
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

std::vector<Engine::FrameSystem>& frameSystems() {
    static std::vector<Engine::FrameSystem> systems;
    return systems;
}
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
    for (const FrameSystem& system : frameSystems()) system.forget(*world_);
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

void Engine::sampleInput(long frame, InputState& out) {
    if (services_.input)
        services_.input->sample(frame, out);
    else
        out = InputState{};
}

void Engine::frame(float dt) {
    InputState sampled;
    sampleInput(Time::frameCount + 1, sampled);
    input_ = std::move(sampled);
    step(dt, true);
}

namespace {

// Game frame `i` of the `n` that a shown frame's input `sampled` spans, for i < n - 1: the pointer
// is held as it was at the end of the last frame, and a held one moves evenly toward where it is
// now; nothing is pressed, released or typed yet, and no touch has begun or ended. A pointer
// pressed again in this shown frame stays where the old press left it: the jump to the new
// finger is not a drag.
InputState partOfShownFrame(const InputState& sampled, int i, int n, Vec2 lastPointer, bool lastHeld) {
    InputState part;
    part.pointerHeld = lastHeld;
    part.mouseIsFinger = sampled.mouseIsFinger;
    if (!lastHeld)
        part.pointer = sampled.pointer;
    else if (sampled.pointerPressed)
        part.pointer = lastPointer;
    else
        part.pointer = glm::mix(lastPointer, sampled.pointer, float(i + 1) / n);
    for (const Touch& touch : sampled.touches) {
        if (touch.phase == TouchPhase::Began) continue;
        const TouchPhase phase = touch.phase == TouchPhase::Stationary ? TouchPhase::Stationary : TouchPhase::Moved;
        part.touches.push_back({touch.fingerId, touch.position, phase});
    }
    return part;
}

}   // namespace

int Engine::advance(double seconds, int maxSteps) {
    ++shownFrames_;
    unstepped_ = std::min(unstepped_ + std::max(0.0, seconds), 3600.0);
    const long due = long((unstepped_ + 1e-9) / kStepSeconds);
    const int steps = int(std::clamp<long>(due, 0, std::max(0, maxSteps)));
    // Time the game was held back for (a stall, a hold, a pause) is not made up afterwards.
    unstepped_ = steps < due ? 0 : std::max(0.0, unstepped_ - steps * kStepSeconds);
    if (steps == 0) return 0;   // the input waits for the frame that uses it
    InputState sampled;
    sampleInput(shownFrames_, sampled);
    const Vec2 from = lastPointer_;
    const bool wasHeld = lastHeld_;
    for (int i = 0; i < steps; ++i) {
        const bool last = i + 1 == steps;
        input_ = last ? sampled : partOfShownFrame(sampled, i, steps, from, wasHeld);
        step(float(kStepSeconds), last);
        if (!fatalError_.empty()) break;
    }
    return steps;
}

void Engine::step(float dt, bool draw) {
    Time::deltaTime = dt;
    Time::time += dt;
    ++Time::frameCount;

    // 1. Input: sampled once for the whole frame, by frame() or advance().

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

    // 4. Per-frame calls: the interface's clicks first, then every behaviour (input readers first),
    // then the systems that update a whole kind of component at once.
    eventSystem_.process(input_);
    world_->runUpdates();
    for (const FrameSystem& system : frameSystems()) system.update(*world_);

    // 5. Delayed sequences whose wait is over.
    world_->resumeSequences();

    // 6. Tweens, then drawing.
    systems_->tweens.advance(dt);
    if (render_ && draw) render_();

    // 7. End of frame: due removals, then a requested scene load.
    lastPointer_ = input_.pointer;
    lastHeld_ = input_.pointerHeld;
    world_->removeDueObjects();
    if (scenes_.hasPendingLoad()) {
        if (Result<void> r = scenes_.applyPendingLoad(*world_, &assets_); !r) {
            fatalError_ = r.error();
            log::error(fatalError_);
        }
    }
    // Progress writes that a lock held elsewhere or a full disk turned back: tried again twice a
    // second, so they go through once the file is free even when no new write comes.
    if (Time::frameCount % 30 == 0) services_.store->retryUnstored();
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

void Engine::addFrameSystem(FrameSystem system) {
    auto& systems = frameSystems();
    if (std::none_of(systems.begin(), systems.end(), [&](const FrameSystem& s) { return s.update == system.update; }))
        systems.push_back(system);
}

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
