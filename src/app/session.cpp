// src/app/session.cpp
#include "app/session.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/core/trace.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/services/data_dir.h"
#include "app/frame_drawer.h"
#include "shell/level_loader.h"

namespace app {

namespace {

using namespace platform;

std::filesystem::path dataDirOf(const Options& o) {
    if (!o.dataDir) return userDataDir();
    std::error_code ec;
    std::filesystem::create_directories(*o.dataDir, ec);
    return *o.dataDir;
}

// Writes one JSON object per line for every traced event, stamped with the frame.
class TraceFile {
public:
    bool open(const std::filesystem::path& file) {
        out_.open(file, std::ios::trunc);
        if (!out_) return false;
        trace::setSink([this](std::string_view kind, nlohmann::json details) {
            nlohmann::json line = {{"frame", Time::frameCount}, {"kind", std::string(kind)}};
            for (auto it = details.begin(); it != details.end(); ++it) line[it.key()] = it.value();
            out_ << line.dump() << '\n';
            out_.flush();
        });
        return true;
    }
    ~TraceFile() { trace::setSink({}); }

private:
    std::ofstream out_;
};

Result<std::unique_ptr<InputSource>> scriptedInput(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return fail(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    auto made = makeScriptedInput(text.str(), [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
    if (!made) return fail(file.string() + ": " + made.error());
    return std::move(made.value());
}

// --level N: this run's loader loads build index N instead of the stored one (once; the next
// restart goes back to the stored progress). The store is not touched.
void overrideFirstLevel(const Options& o) {
    if (o.level <= 0 || !shell::LevelLoader::instance) return;
    shell::LevelLoader::instance->isDebug = true;
    shell::LevelLoader::instance->levelIndex = o.level;
}

}  // namespace

int runHeadless(const Options& o) {
    TraceFile trace;
    if (o.traceFile && !trace.open(*o.traceFile)) {
        std::fprintf(stderr, "runner: %s: cannot be written\n", o.traceFile->string().c_str());
        return 1;
    }
    Random::seed(o.seed.value_or(1));
    Screen::width = o.width;
    Screen::height = o.height;
    const std::filesystem::path dir = dataDirOf(o);

    EngineServices services;
    services.store = ProgressStore::openFile(dir / "progress.db");
    services.analytics = makeFileAnalytics(dir / "analytics.jsonl");
    services.haptics = makeNullHaptics();
    services.audio = makeNullAudio();
    if (o.inputScript) {
        auto input = scriptedInput(*o.inputScript);
        if (!input) {
            std::fprintf(stderr, "runner: %s\n", input.error().c_str());
            return 1;
        }
        services.input = std::move(input.value());
    }
    Engine engine(std::move(services));
    if (Result<void> r = engine.start(assetDir() / "scenes" / "build.json", o.firstScene); !r) {
        std::fprintf(stderr, "runner: %s\n", r.error().c_str());
        return 1;
    }
    overrideFirstLevel(o);
    // Screenshots: an offscreen context, drawn only in the frames asked for.
    std::unique_ptr<render::GlContext> context;
    std::unique_ptr<FrameDrawer> drawer;
    std::string screenshotError;
    long lastShot = 0;
    if (!o.screenshots.empty()) {
        auto made = render::makeHeadlessContext(o.width, o.height);
        if (!made) {
            std::fprintf(stderr, "runner: screenshots need an offscreen GL context: %s\n", made.error().c_str());
            return 1;
        }
        context = std::move(made.value());
        auto d = FrameDrawer::create(*context);
        if (!d) {
            std::fprintf(stderr, "runner: %s\n", d.error().c_str());
            return 1;
        }
        drawer = std::move(d.value());
        for (const Screenshot& s : o.screenshots) lastShot = std::max(lastShot, s.frame);
        engine.setRenderer([&] {
            bool drawn = false;
            for (const Screenshot& s : o.screenshots) {
                if (s.frame != Time::frameCount) continue;
                if (!drawn) drawer->draw();
                drawn = true;
                if (Result<void> r = drawer->renderer().savePng(s.file); !r && screenshotError.empty()) screenshotError = r.error();
            }
        });
    }
    const long frames = o.frames >= 0 ? o.frames : std::max(600L, lastShot);
    for (long i = 0; i < frames; ++i) {
        engine.frame(o.dt);
        if (!engine.fatalError().empty()) {
            std::fprintf(stderr, "runner: %s\n", engine.fatalError().c_str());
            return 1;
        }
    }
    if (!screenshotError.empty()) {
        std::fprintf(stderr, "runner: %s\n", screenshotError.c_str());
        return 1;
    }
    return 0;
}

int runWindow(const Options& o) {
    using Clock = std::chrono::steady_clock;
    TraceFile trace;
    if (o.traceFile && !trace.open(*o.traceFile)) {
        std::fprintf(stderr, "runner: %s: cannot be written\n", o.traceFile->string().c_str());
        return 1;
    }
    auto made = render::makeWindowContext("runner", o.width, o.height);
    if (!made) {
        std::fprintf(stderr, "runner: no window: %s (try --headless)\n", made.error().c_str());
        return 1;
    }
    render::GlContext& window = *made.value();
    auto drawer = FrameDrawer::create(window);
    if (!drawer) {
        std::fprintf(stderr, "runner: %s\n", drawer.error().c_str());
        return 1;
    }
    Random::seed(o.seed.value_or(std::uint64_t(Clock::now().time_since_epoch().count())));
    const std::filesystem::path dir = dataDirOf(o);
    std::unique_ptr<SdlInput> input = makeSdlInput(window.width(), window.height());
    SdlInput& events = *input;
    EngineServices services;
    services.store = ProgressStore::openFile(dir / "progress.db");
    services.analytics = makeFileAnalytics(dir / "analytics.jsonl");
    services.haptics = makeSdlHaptics();
    services.audio = makeMixerAudio();
    services.input = std::move(input);
    Engine engine(std::move(services));
    Screen::width = window.width();
    Screen::height = window.height();
    if (Result<void> r = engine.start(assetDir() / "scenes" / "build.json", o.firstScene); !r) {
        std::fprintf(stderr, "runner: %s\n", r.error().c_str());
        return 1;
    }
    overrideFirstLevel(o);
    std::string screenshotError;
    engine.setRenderer([&] {
        drawer.value()->draw();
        for (const Screenshot& s : o.screenshots)   // captured before the swap shows the frame
            if (s.frame == Time::frameCount)
                if (Result<void> r = drawer.value()->renderer().savePng(s.file); !r) screenshotError = r.error();
    });

    auto last = Clock::now();
    while (o.frames < 0 || Time::frameCount < o.frames) {   // --frames N: quit after N frames
        const auto frameStart = Clock::now();
        if (!window.pollEvents([&](const void* e) { events.handleEvent(e); })) break;
        if (window.width() != Screen::width || window.height() != Screen::height) {
            Screen::width = window.width();
            Screen::height = window.height();
            events.setWindowSize(Screen::width, Screen::height);
        }
        if (!window.focused()) {   // paused: no game time passes while the window is in the background
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = Clock::now();
            continue;
        }
        // A long stall (a dragged window) counts as one short frame, not a leap of game time.
        const float dt = std::min(std::chrono::duration<float>(frameStart - last).count(), 0.1f);
        last = frameStart;
        engine.frame(dt > 0 ? dt : 1.0f / Time::targetFrameRate);
        if (!engine.fatalError().empty()) {
            std::fprintf(stderr, "runner: %s\n", engine.fatalError().c_str());
            return 1;
        }
        window.swap();
        if (!screenshotError.empty()) {
            std::fprintf(stderr, "runner: %s\n", screenshotError.c_str());
            screenshotError.clear();
        }
        // Pace to the target frame rate where vsync did not already.
        const auto budget = std::chrono::duration<double>(1.0 / std::max(1, Time::targetFrameRate));
        const auto spent = Clock::now() - frameStart;
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    return 0;
}

}  // namespace app
