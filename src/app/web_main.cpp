// src/app/web_main.cpp - the game as a web page: the browser calls one frame per animation frame.
#include <emscripten/emscripten.h>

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
    double lastFrame = 0;
    double drawMs = 0;
    FrameTimes times;
};
WebGame* game = nullptr;

// The page shows the message over the canvas (shell.html) and the console keeps it.
void showError(const std::string& message) {
    std::fprintf(stderr, "runner: %s\n", message.c_str());
    EM_ASM(
        {
            if (Module.runnerShowError) Module.runnerShowError(UTF8ToString($0));
        },
        message.c_str());
}

void frame() {
    WebGame& g = *game;
    const double now = emscripten_get_now();
    // A tab in the background gets no frames; coming back counts as one short frame.
    const float dt = g.lastFrame > 0 ? float(std::clamp((now - g.lastFrame) / 1000.0, 0.001, 0.1)) : 1.0f / 60;
    g.lastFrame = now;
    if (g.context->updateSize()) {
        Screen::width = g.context->width();
        Screen::height = g.context->height();
    }
    g.drawMs = 0;
    g.engine->frame(dt);
    g.times.add(emscripten_get_now() - now, g.drawMs, dt);
    if (!g.engine->fatalError().empty()) {
        showError(g.engine->fatalError());
        emscripten_cancel_main_loop();
    }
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
    if (Result<void> r = game->engine->start(assetDir() / "scenes" / "build.json"); !r) {
        showError(r.error());
        return;
    }
    game->engine->setRenderer([] {
        const double before = emscripten_get_now();
        game->drawer->draw();
        game->drawMs += emscripten_get_now() - before;
    });
    EM_ASM(
        {
            if (Module.runnerStarted) Module.runnerStarted($0);
        },
        persistent ? 1 : 0);
    emscripten_set_main_loop(frame, 0, 0);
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
    Random::seed(std::uint64_t(emscripten_get_now() * 1000) ^ std::uint64_t(emscripten_random() * 4294967296.0));
    // The saved progress is read before the store is opened; the game starts once it is there.
    web::mountPersistentDir(kDataDir, start);
    return 0;
}
