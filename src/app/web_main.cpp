// src/app/web_main.cpp - the game as a web page. The browser calls tick() once per animation frame,
// at whatever rate the screen refreshes (30, 60, 120 Hz); the game plays its own 1/60 s frames
// from the time that passed (Engine::advance), so a drag steers as far on every screen, and the
// page shows what the last of them drew.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/behaviours.h"
#include "app/frame_drawer.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/web/web_platform.h"
#include "shell/core_loop_ui.h"
#include "shell/leveling_system.h"

namespace {

using namespace platform;

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataDir = "/data";
// Frames kept for the page's frame-time figures (about ten seconds at 60 frames a second).
constexpr std::size_t kTimedFrames = 600;

// Milliseconds of the game's own work in one frame: all of Engine::frame, and the drawing in it.
// A page frame covers as much game time as passed since the last one, so its figures are also
// kept per game time: comparable with the headless game's fixed 1/60 s frames.
struct FrameTimes {
    std::vector<double> total, draw, gameSeconds;
    void add(double totalMs, double drawMs, double dt) {
        if (total.size() == kTimedFrames) {
            total.erase(total.begin());
            draw.erase(draw.begin());
            gameSeconds.erase(gameSeconds.begin());
        }
        total.push_back(totalMs);
        draw.push_back(drawMs);
        gameSeconds.push_back(dt);
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct WebGame {
    std::unique_ptr<web::CanvasContext> context;
    std::unique_ptr<app::FrameDrawer> drawer;
    std::unique_ptr<Engine> engine;
    double lastTick = 0;
    bool drewOnce = false;
    bool stopped = false;   // after a fatal error the page shows it and runs no more frames
    double drawMs = 0;
    FrameTimes times;
};
WebGame* game = nullptr;

// The page shows the message over the canvas (web/page/index.html) and the console keeps it.
void showError(const std::string& message) {
    std::fprintf(stderr, "runner: %s\n", message.c_str());
    EM_ASM(
        {
            if (Module.runnerShowError) Module.runnerShowError(UTF8ToString($0));
        },
        message.c_str());
}

// Game frames the page may play now: no more than a test that holds the game at a frame allows
// (Module.runnerHoldAt, the frame to stop after), none while the page asks the player to turn
// the phone upright (Module.runnerTurned).
int stepsAllowed() {
    if (game->engine->paused()) return 0;   // the page is hidden: the game's clock stands
    // clang-format off
    const double holdAt = EM_ASM_DOUBLE({
        if (Module.runnerTurned) return -1;
        return typeof Module.runnerHoldAt === 'number' ? Module.runnerHoldAt : Infinity;
    });
    // clang-format on
    if (holdAt < 0) return 0;
    const double left = holdAt - double(Time::frameCount);
    return left >= Engine::kMaxStepsPerShownFrame ? Engine::kMaxStepsPerShownFrame : std::max(0, int(left));
}

void tick(double nowMs) {
    WebGame& g = *game;
    if (g.stopped) return;
    const double tickStart = emscripten_get_now();
    // A tab in the background gets no frames; coming back does not leap the game ahead (the
    // engine drops what it cannot play in one shown frame).
    const double elapsed = g.lastTick > 0 ? std::max(0.0, (nowMs - g.lastTick) / 1000.0) : Engine::kStepSeconds;
    g.lastTick = nowMs;
    if (g.context->updateSize()) {
        Screen::width = g.context->width();
        Screen::height = g.context->height();
    }
    g.drawMs = 0;
    const int steps = g.engine->advance(elapsed, stepsAllowed());
    if (!g.engine->fatalError().empty()) {
        showError(g.engine->fatalError());
        g.stopped = true;
        return;
    }
    if (steps > 0) g.times.add(emscripten_get_now() - tickStart, g.drawMs, steps * Engine::kStepSeconds);
}

// The browser's time for the frame it is about to show (the display's refresh, steadier than
// the time the callback happens to run at).
EM_BOOL animationFrame(double frameTimeMs, void*) {
    tick(frameTimeMs);
    return game->stopped ? EM_FALSE : EM_TRUE;
}

void start(bool persistent) {
    auto context = web::makeCanvasContext(kCanvas);
    if (!context) {
        showError(context.error());
        return;
    }
    auto drawer = app::FrameDrawer::create(*context.value());
    if (!drawer) {
        showError(drawer.error());
        return;
    }
    game = new WebGame;   // lives as long as the page
    game->context = std::move(context.value());
    game->drawer = std::move(drawer.value());
    Screen::width = game->context->width();
    Screen::height = game->context->height();

    EngineServices services;
    services.store = web::openPersistentStore(std::filesystem::path(kDataDir) / "progress.db");
    services.analytics = web::makeConsoleAnalytics();
    services.haptics = web::makeVibrationHaptics();
    services.audio = web::makeWebAudio();
    services.input = web::makePageInput(kCanvas, *game->context);
    game->engine = std::make_unique<Engine>(std::move(services));
    // The key N skips a level only for the page's tests (web/page/index.html).
    shell::LevelingSystem::developmentKeys = EM_ASM_INT({ return Module.runnerTestHooks ? 1 : 0; }) != 0;
    if (Result<void> r = game->engine->start(assetDir() / "scenes" / "build.json"); !r) {
        showError(r.error());
        return;
    }
    game->engine->setRenderer([] {   // the last game frame of a page frame draws
        const double before = emscripten_get_now();
        game->drawer->draw();
        const double after = emscripten_get_now();
        game->drawMs += after - before;
        if (!game->drewOnce) {   // the time to first frame, for web/measure.mjs
            game->drewOnce = true;
            EM_ASM({ Module.runnerFirstFrameAt = $0; }, after);
        }
    });
    EM_ASM(
        {
            if (Module.runnerStarted) Module.runnerStarted($0);
        },
        persistent ? 1 : 0);
    // The page hidden (another tab, the phone's home screen) pauses the game and its sound.
    // clang-format off
    EM_ASM({
        const away = () => Module._runner_web_set_away(document.hidden ? 1 : 0);
        document.addEventListener('visibilitychange', away);
        away();
    });
    // clang-format on
    // A test that drives the page's clock calls runner_web_tick itself.
    // clang-format off
    const bool drivenClock = EM_ASM_INT({ return Module.runnerDrivenClock ? 1 : 0; });
    // clang-format on
    if (!drivenClock) emscripten_request_animation_frame_loop(animationFrame, nullptr);
}

}   // namespace

// What the page (and its test) may ask of the running game.
extern "C" {

// A stored progress value, or `fallback` when absent or before the game runs.
EMSCRIPTEN_KEEPALIVE int runner_web_stored_int(const char* key, int fallback) {
    return game && game->engine ? game->engine->store().getInt(key, fallback) : fallback;
}

// Writes one progress value (development and measurement: start the page at another level).
EMSCRIPTEN_KEEPALIVE int runner_web_set_stored_int(const char* key, int value) {
    return game && game->engine && game->engine->store().setInt(key, value) ? 1 : 0;
}

// The player left the page (1) or came back (0): the game's clock and its sound stop and go on.
EMSCRIPTEN_KEEPALIVE void runner_web_set_away(int away) {
    if (game && game->engine) game->engine->setPaused(away != 0);
}

// The page is hidden or left (pagehide, visibilitychange to hidden): the level is settled as a
// quit settles it, in one store write, and a page shown again plays on with nothing paid twice.
EMSCRIPTEN_KEEPALIVE void runner_web_settle() {
    if (game && game->engine && !game->stopped) shell::CoreLoopUi::settleOnQuit();
}

// Game frames (1/60 s each) begun since the page started: the frames of the headless game at its
// default --dt, on which the page tests send their touches.
EMSCRIPTEN_KEEPALIVE double runner_web_frame_count() { return double(Time::frameCount); }

// One page frame at `nowMs` on the page's clock, for a test that drives the clock itself.
EMSCRIPTEN_KEEPALIVE void runner_web_tick(double nowMs) {
    if (game && game->engine) tick(nowMs);
}

// World position of the object at `path` ("Group"), written to out[0..2]; 0 if there is none.
EMSCRIPTEN_KEEPALIVE int runner_web_object_position(const char* path, float* out) {
    if (!game || !game->engine) return 0;
    const SceneObject* object = game->engine->world().findByPath(path);
    if (!object) return 0;
    const Vec3 p = object->position();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return 1;
}

// Asks the audio service for one sound of `clip`, as a behaviour would (the page's audio test);
// 0 if there is no such clip.
EMSCRIPTEN_KEEPALIVE int runner_web_play_sound(const char* clip) {
    if (!game || !game->engine) return 0;
    const AudioClip* known = game->engine->audio().clip(clip);
    if (!known) return 0;
    game->engine->audio().playOneShot(*known, 1.0f);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int runner_web_scene_index() {
    return game && game->engine ? game->engine->scenes().activeBuildIndex() : -1;
}

// Centre of the widget at `path` in CSS pixels of the canvas, written to out[0..1]; 0 if it is
// not shown now.
EMSCRIPTEN_KEEPALIVE int runner_web_widget_centre(const char* path, float* out) {
    if (!game || !game->engine) return 0;
    auto centre = ui::EventSystem::widgetCentre(path);
    if (!centre) return 0;
    const double ratio = EM_ASM_DOUBLE(
        {
            const c = document.querySelector(UTF8ToString($0));
            return c && c.clientWidth > 0 ? c.width / c.clientWidth : 1;
        },
        kCanvas);
    out[0] = float(centre->x / ratio);
    out[1] = float(centre->y / ratio);
    return 1;
}

// Median milliseconds over the last frames: 0 the whole frame, 1 its drawing, 2 everything but
// the drawing; 3 gives the number of frames measured; 4 the milliseconds spent on everything but
// the drawing for each 1/60 s of game time. Reset with runner_web_frame_stats_reset().
EMSCRIPTEN_KEEPALIVE double runner_web_frame_stats(int what) {
    if (!game) return 0;
    const FrameTimes& t = game->times;
    switch (what) {
        case 0:
            return median(t.total);
        case 1:
            return median(t.draw);
        case 2: {
            std::vector<double> rest(t.total.size());
            for (std::size_t i = 0; i < rest.size(); ++i) rest[i] = t.total[i] - t.draw[i];
            return median(rest);
        }
        case 3:
            return double(t.total.size());
        case 4: {
            double work = 0, seconds = 0;
            for (std::size_t i = 0; i < t.total.size(); ++i) {
                work += t.total[i] - t.draw[i];
                seconds += t.gameSeconds[i];
            }
            return seconds > 0 ? work / (seconds * 60) : 0;
        }
        default:
            return 0;
    }
}

EMSCRIPTEN_KEEPALIVE void runner_web_frame_stats_reset() {
    if (game) game->times = {};
}

}   // extern "C"

int main() {
    app::registerGameBehaviours();
    // A test may fix the seed (?seed=N), to play as the headless game does with --seed.
    // clang-format off
    const double seed = EM_ASM_DOUBLE({ return typeof Module.runnerSeed === 'number' ? Module.runnerSeed : -1; });
    // clang-format on
    Random::seed(seed >= 0
                     ? std::uint64_t(seed)
                     : std::uint64_t(emscripten_get_now() * 1000) ^ std::uint64_t(emscripten_random() * 4294967296.0));
    // The saved progress is read before the store is opened; the game starts once it is there.
    web::mountPersistentDir(kDataDir, start);
    return 0;
}
