// src/platform/engine.h - the engine: one world, its services, and the frame in one function.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "platform/services/analytics.h"
#include "platform/services/audio.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/services/progress_store.h"
#include "platform/ui/widgets.h"

namespace platform {

class PhysicsWorld;
class Tweens;

// The outside world as the engine sees it; the app picks real backends, tests recording ones.
struct EngineServices {
    std::unique_ptr<ProgressStore> store;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<InputSource> input;   // null: no input at all
};

// Registers the engine's own component types (colliders, renderers, widgets, tweens, ...) under
// their scene-file names. The engine's construction calls it, and so does the game's registration
// before its own behaviours, whose fields refer to these types; later calls do nothing.
void registerEngineComponents();

class Engine {
public:
    explicit Engine(EngineServices services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    // Reads the build order and loads build index 0 (or `firstScene`).
    Result<void> start(const std::filesystem::path& buildFile, int firstScene = 0);

    // The game's frame: every frame the game plays is this long, whatever the screen shows.
    static constexpr double kStepSeconds = 1.0 / 60;
    // A screen slower than this many game frames a shown frame (7.5 a second) sees the game slow
    // down rather than leap ahead.
    static constexpr int kMaxStepsPerShownFrame = 8;

    // One frame of `dt` game seconds, with its own sample of the input. The order of everything
    // that happens in a frame is here. Tests step the engine with it; the game uses advance().
    void frame(float dt);

    // One shown frame that `seconds` of real time led up to: the game frames of kStepSeconds that
    // are due run (none on a fast screen, several on a slow one, at most `maxSteps`; time beyond
    // them is dropped, not made up later). The input is sampled once for them, when any is due:
    // presses, releases, taps and keys reach the last of them, and a held finger's movement is
    // spread evenly over all of them, so a finger path in time plays the same game at any rate.
    // Only the last one draws. Returns the game frames run.
    int advance(double seconds, int maxSteps = kMaxStepsPerShownFrame);
    // Shown frames begun by advance(): the frames of an input script played through it.
    long shownFrames() const { return shownFrames_; }

    // A scene that could not be loaded stops the game: the app reports this and exits.
    const std::string& fatalError() const { return fatalError_; }

    World& world() { return *world_; }
    PhysicsWorld& physics();
    Tweens& tweens();
    SceneManager& scenes() { return scenes_; }
    ProgressStore& store() { return *services_.store; }
    Analytics& analytics() { return *services_.analytics; }
    Haptics& haptics() { return *services_.haptics; }
    Audio& audio() { return *services_.audio; }
    const InputState& input() const { return input_; }
    ui::EventSystem& eventSystem() { return eventSystem_; }
    const AssetResolver& assets() const { return assets_; }
    void setInput(std::unique_ptr<InputSource> input) { services_.input = std::move(input); }

    // The player is away (the page hidden, the window minimised or unfocused): the loops run no
    // frames, so the game's clock stands, and every sound holds where it is; both go on from
    // there when the player is back.
    void setPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        services_.audio->setPaused(paused);
    }
    bool paused() const { return paused_; }

    // Drawing is step 6 of the frame; the window and screenshot loops install it.
    void setRenderer(std::function<void()> render) { render_ = std::move(render); }

    // Every class-wide value (the ClassWide slots, notifications and counters of every library,
    // platform/core/class_wide.h) back to the start it was declared with.
    static void resetClassWideState();
    // Tests and benchmarks: what a run inherits from the process back to a fresh start (game time,
    // the random generator seeded with `seed`, the screen size), so that each test or measured run
    // gives the same result alone or after others. Class-wide values need no call: a new engine
    // starts from them.
    static void resetForFreshRun(std::uint64_t seed = 1);
    // A game folder whose components are many and alike (a group's members) can update them all in
    // one pass over its own dense data instead of a per-frame call each: the systems added here run
    // in every frame right after the behaviours' per-frame calls, in the order they were added, and
    // `forget` when the engine's world goes (its components leave without their onDisable calls).
    struct FrameSystem {
        void (*update)(World& world);
        void (*forget)(World& world);
    };
    static void addFrameSystem(FrameSystem system);

private:
    void sampleInput(long frame, InputState& out);
    void step(float dt, bool draw);   // one game frame on input_
    void runStartsOfLoad(const std::string& file);
    EngineServices services_;
    SceneManager scenes_;
    std::unique_ptr<World> world_;
    struct Systems;   // physics and tweens
    std::unique_ptr<Systems> systems_;
    InputState input_;
    ui::EventSystem eventSystem_;
    AssetResolver assets_;
    std::function<void()> render_;
    double fixedAccumulator_ = 0;
    double unstepped_ = 0;   // real time not yet covered by game frames
    long shownFrames_ = 0;
    Vec2 lastPointer_{0, 0};   // the pointer, and whether it was held, at the end of the last frame
    bool lastHeld_ = false;
    std::string fatalError_;
    bool paused_ = false;
    Engine* previous_ = nullptr;
};

}   // namespace platform
