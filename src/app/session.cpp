// src/app/session.cpp - the headless and the window game: the services each one uses, then its loop.
#include "app/session.h"

#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/frame_drawer.h"
#include "app/quit.h"
#include "platform/core/json_input.h"
#include "platform/core/output_file.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/core/trace.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/services/data_dir.h"
#include "shell/level_loader.h"
#include "shell/leveling_system.h"

namespace app {

namespace {

using namespace platform;

// Taken as the program's own start runs, once the system has loaded it.
const auto gProgramStart = std::chrono::steady_clock::now();

// --startup-report: one line when the first frame is drawn (the window) and one when the first
// frame of a level has run, with the time since the program started and what the world holds.
// --frame-rate-report: at the end of a window game, one line per level played, the frames shown a
// second in each 5 s of wall time from its first frame, so a level's first seconds can be set
// beside the rest on the machine that draws them.
class FrameRateReport {
public:
    explicit FrameRateReport(bool wanted) : wanted_(wanted) {}
    void afterShown(Engine& engine) {
        if (!wanted_) return;
        const int level = engine.scenes().activeBuildIndex();
        const auto now = std::chrono::steady_clock::now();
        if (spans_.empty() || spans_.back().level != level) spans_.push_back({level, now, {}});
        Span& s = spans_.back();
        const auto bucket = static_cast<std::size_t>(std::chrono::duration<double>(now - s.start).count() / kSeconds);
        if (s.shown.size() <= bucket) s.shown.resize(bucket + 1, 0);
        ++s.shown[bucket];
    }
    ~FrameRateReport() {
        for (const Span& s : spans_) {
            if (s.level < 1 || s.shown.size() < 2) continue;   // the start screen; a level left at once
            std::printf("frame rate: build index %d, frames a second per %g s:", s.level, kSeconds);
            for (std::size_t i = 0; i + 1 < s.shown.size(); ++i) std::printf(" %.1f", s.shown[i] / kSeconds);
            std::printf("\n");   // the last, partial span is left out
        }
        std::fflush(stdout);
    }
    FrameRateReport(const FrameRateReport&) = delete;
    FrameRateReport& operator=(const FrameRateReport&) = delete;

private:
    static constexpr double kSeconds = 5;
    struct Span {
        int level;
        std::chrono::steady_clock::time_point start;
        std::vector<int> shown;   // frames shown in each kSeconds from the start
    };
    bool wanted_;
    std::vector<Span> spans_;
};

class StartupReport {
public:
    explicit StartupReport(bool wanted) : wanted_(wanted) {}
    // Called before each shown frame: a level active then has its first frame in it.
    void beforeFrame(Engine& engine) { sceneBefore_ = engine.scenes().activeBuildIndex(); }
    void afterFrame(Engine& engine) {
        if (!wanted_ || levelSaid_ || sceneBefore_ < 1) return;
        levelSaid_ = true;
        say("first level frame", engine);
    }
    void afterDrawn(Engine& engine) {
        if (!wanted_ || drawnSaid_) return;
        drawnSaid_ = true;
        say("first drawn frame", engine);
    }

private:
    void say(const char* what, Engine& engine) const {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProgramStart).count();
        std::printf("startup: %s %.2f ms after the program started (shown frame %ld, build index %d, %zu objects, "
                    "%d shared libraries)\n",
                    what, ms, engine.shownFrames(), sceneBefore_, engine.world().objectCount(), sharedLibraries());
        std::fflush(stdout);
    }
    // The shared libraries in the process now, the system's loader and the kernel's page included.
    static int sharedLibraries() {
        int count = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* counted) {
                if (info->dlpi_name && *info->dlpi_name) ++*static_cast<int*>(counted);
                return 0;
            },
            &count);
        return count;
    }
    bool wanted_;
    int sceneBefore_ = 0;
    bool levelSaid_ = false;
    bool drawnSaid_ = false;
};

int failed(const std::string& message) {
    std::fprintf(stderr, "runner: %s\n", message.c_str());
    return 1;
}

std::filesystem::path dataDirOf(const Options& o) {
    if (!o.dataDir) return userDataDir();
    std::error_code ec;
    std::filesystem::create_directories(*o.dataDir, ec);
    return *o.dataDir;
}

// Writes one JSON object per line for every traced event, stamped with the frame. The first
// failed write (a full disk) ends the trace and is the run's error.
class TraceFile {
public:
    Result<void> open(const std::filesystem::path& file) {
        Result<OutputFile> out = OutputFile::open(file, OutputFile::Mode::Replace);
        if (!out) return Failure{out.error()};
        out_.emplace(std::move(out.value()));
        trace::setSink([this](std::string_view kind, nlohmann::json details) {
            if (!error_.empty()) return;
            nlohmann::json line = {{"frame", Time::frameCount}, {"kind", std::string(kind)}};
            for (auto it = details.begin(); it != details.end(); ++it) line[it.key()] = it.value();
            if (Result<void> r = out_->write(line.dump() + '\n', true); !r) error_ = r.error();
        });
        return {};
    }
    // The trace's error, once it is closed; empty when all of it was written (or none was asked for).
    std::string finish() {
        trace::setSink({});
        if (out_ && error_.empty())
            if (Result<void> r = out_->close(); !r) error_ = r.error();
        return error_;
    }
    ~TraceFile() { trace::setSink({}); }

private:
    std::optional<OutputFile> out_;
    std::string error_;
};

// The run's exit: the first output the user asked for that could not be written is its error.
int finishRun(TraceFile& trace, const std::string& screenshotError, const std::string& analyticsError) {
    const std::string traceError = trace.finish();
    if (!screenshotError.empty()) return failed(screenshotError);
    if (!traceError.empty()) return failed("trace " + traceError);
    if (!analyticsError.empty()) return 1;   // said when it happened
    return 0;
}

Result<std::unique_ptr<InputSource>> scriptedInput(const std::filesystem::path& file) {
    Result<std::string> text = readInputFile(file);
    if (!text) return Failure{text.error()};
    auto made =
        makeScriptedInput(text.value(), [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
    if (!made) return fail(file.string() + ": " + made.error());
    return std::move(made.value());
}

// The player's files: progress and analytics in the data directory.
void openPlayerFiles(const Options& o, EngineServices& services) {
    const std::filesystem::path dir = dataDirOf(o);
    services.store = ProgressStore::openFile(dir / "progress.db");
    services.analytics = makeFileAnalytics(dir / "analytics.jsonl");
}

// Reads the build order, loads the loader scene and applies --level.
Result<void> startGame(Engine& engine, const Options& o) {
    // The headless game is a tool: its scripts may press N. The window game is the player's.
#ifdef NDEBUG
    shell::LevelingSystem::developmentKeys = o.headless || o.devKeys;
#else
    shell::LevelingSystem::developmentKeys = true;
#endif
    if (Result<void> r = engine.start(assetDir() / "scenes" / "build.json", o.firstScene); !r) return r;
    // --level N: this run plays build index N instead of the stored level, RETRY included, and a
    // win moves on to N + 1; the stored level counters are not touched.
    if (o.level > 0) {
        const int lastLevel = engine.scenes().sceneCount() - 1;
        if (o.level > lastLevel)
            return fail("--level " + std::to_string(o.level) + ": the game has levels 1 to " +
                        std::to_string(lastLevel));
        shell::LevelLoader::playedLevel = o.level;
    }
    return {};
}

// Draws the frames --screenshot asks for (shown frames, as the input script counts them) and
// keeps the first error.
struct Screenshots {
    const std::vector<Screenshot>& wanted;
    std::string error;
    bool due(long shownFrame) const {
        for (const Screenshot& s : wanted)
            if (s.frame == shownFrame) return true;
        return false;
    }
    void save(FrameDrawer& drawer, long shownFrame) {
        for (const Screenshot& s : wanted)
            if (s.frame == shownFrame)
                if (Result<void> r = drawer.renderer().savePng(s.file); !r && error.empty()) error = r.error();
    }
};

}   // namespace

int runHeadless(const Options& o) {
    TraceFile trace;
    if (o.traceFile)
        if (Result<void> r = trace.open(*o.traceFile); !r) return failed("trace " + r.error());
    Random::seed(o.seed.value_or(1));
    Screen::width = o.width;
    Screen::height = o.height;

    EngineServices services;
    openPlayerFiles(o, services);
    services.haptics = makeNullHaptics();
    // Without --audio-out nothing is mixed: no device, and clips are only checked to exist.
    AudioRecording* recording = nullptr;
    if (o.audioOut) {
        auto made = makeAudioRecording(*o.audioOut);
        if (!made) return failed("audio-out " + made.error());
        recording = made.value().get();
        services.audio = std::move(made.value());
    } else {
        services.audio = makeNullAudio();
    }
    if (o.inputScript) {
        auto input = scriptedInput(*o.inputScript);
        if (!input) return failed(input.error());
        services.input = std::move(input.value());
    }
    Engine engine(std::move(services));
    if (Result<void> r = startGame(engine, o); !r) return failed(r.error());

    // Screenshots: an offscreen context, drawn only in the frames asked for.
    std::unique_ptr<render::GlContext> context;
    std::unique_ptr<FrameDrawer> drawer;
    Screenshots shots{o.screenshots, {}};
    long lastShot = 0;
    if (!o.screenshots.empty()) {
        auto made = render::makeHeadlessContext(o.width, o.height);
        if (!made) return failed("screenshots need an offscreen GL context: " + made.error());
        context = std::move(made.value());
        auto d = FrameDrawer::create(*context);
        if (!d) return failed(d.error());
        drawer = std::move(d.value());
        for (const Screenshot& s : o.screenshots) lastShot = std::max(lastShot, s.frame);
        engine.setRenderer([&] {
            if (!shots.due(engine.shownFrames())) return;
            drawer->draw();
            shots.save(*drawer, engine.shownFrames());
        });
    }
    // Each frame stands for --dt seconds, and the game plays its own 1/60 s frames through them
    // as the window and the page do: the same script re-timed for another rate plays the same game.
    const long frames = o.frames >= 0 ? o.frames : std::max(600L, lastShot);
    catchQuitSignals();
    StartupReport startup(o.startupReport);
    for (long i = 0; i < frames && !quitAsked(); ++i) {
        startup.beforeFrame(engine);
        const int stepped = engine.advance(o.dt);
        if (!engine.fatalError().empty()) return 1;   // the engine's log has said what and where
        startup.afterFrame(engine);
        if (stepped == 0 && drawer && shots.due(engine.shownFrames())) {   // a frame between game frames
            drawer->draw();
            shots.save(*drawer, engine.shownFrames());
        }
        if (recording)
            if (Result<void> r = recording->advance(o.dt); !r) {
                settleBeforeQuit();   // a mix that cannot be written costs the player nothing
                return failed("audio-out " + r.error());
            }
    }
    settleBeforeQuit();
    if (recording)
        if (Result<void> r = recording->finish(); !r) return failed("audio-out " + r.error());
    return finishRun(trace, shots.error, engine.analytics().failure());
}

// With no display the video layer would fall back to an invisible surface and the game would run
// unseen until killed; a video driver asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

int runWindow(const Options& o) {
    using Clock = std::chrono::steady_clock;
    if (!hasDisplay())
        return failed("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); run "
                      "runner --headless, or name a video driver in SDL_VIDEODRIVER");
    TraceFile trace;
    if (o.traceFile)
        if (Result<void> r = trace.open(*o.traceFile); !r) return failed("trace " + r.error());
    auto made = render::makeWindowContext("runner", o.width, o.height);
    if (!made) return failed("no window: " + made.error() + " (try --headless)");
    render::GlContext& window = *made.value();
    auto drawer = FrameDrawer::create(window);
    if (!drawer) return failed(drawer.error());
    Random::seed(o.seed.value_or(std::uint64_t(Clock::now().time_since_epoch().count())));
    Screen::width = window.width();
    Screen::height = window.height();

    std::unique_ptr<SdlInput> input = makeSdlInput(window.width(), window.height());
    SdlInput& events = *input;
    EngineServices services;
    openPlayerFiles(o, services);
    services.haptics = makeSdlHaptics();
    services.audio = makeDeviceAudio();
    services.input = std::move(input);
    Engine engine(std::move(services));
    if (Result<void> r = startGame(engine, o); !r) return failed(r.error());
    Screenshots shots{o.screenshots, {}};
    engine.setRenderer([&] {
        drawer.value()->draw();
        shots.save(*drawer.value(), engine.shownFrames());   // read back before the swap shows the frame
    });

    auto last = Clock::now();
    catchQuitSignals();
    StartupReport startup(o.startupReport);
    FrameRateReport frameRate(o.frameRateReport);
    while ((o.frames < 0 || engine.shownFrames() < o.frames) && !quitAsked()) {   // --frames N: quit after N frames
        const auto frameStart = Clock::now();
        if (!window.pollEvents([&](const void* e) { events.handleEvent(e); })) break;
        if (window.width() != Screen::width || window.height() != Screen::height) {
            Screen::width = window.width();
            Screen::height = window.height();
            events.setWindowSize(Screen::width, Screen::height);
        }
        engine.setPaused(!window.focused());
        if (engine.paused()) {   // no game time passes, no sound plays, while the window is in the background
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = Clock::now();
            continue;
        }
        // The game plays its 1/60 s frames from the time that passed (a long stall, a dragged
        // window, plays a few of them, not a leap) and the window shows the last one.
        startup.beforeFrame(engine);
        const int stepped = engine.advance(std::chrono::duration<double>(frameStart - last).count());
        last = frameStart;
        if (!engine.fatalError().empty()) return 1;   // the engine's log has said what and where
        if (stepped == 0) {   // a frame between game frames shows the last one again
            drawer.value()->draw();
            shots.save(*drawer.value(), engine.shownFrames());
        }
        window.swap();
        startup.afterDrawn(engine);
        if (stepped > 0) startup.afterFrame(engine);
        frameRate.afterShown(engine);
        // Pace to the target frame rate where vsync did not already.
        const auto budget = std::chrono::duration<double>(1.0 / std::max(1, Time::targetFrameRate));
        const auto spent = Clock::now() - frameStart;
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    settleBeforeQuit();   // the window closed, a signal, or the frame limit
    // The player's own analytics file failing is no failure of the game: it said so once.
    return finishRun(trace, shots.error, {});
}

}   // namespace app
