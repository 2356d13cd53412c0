// src/app/session.cpp
#include "app/session.h"

#include <cstdio>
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

}  // namespace

int runHeadless(const Options& o) {
    TraceFile trace;
    if (o.traceFile && !trace.open(*o.traceFile)) {
        std::fprintf(stderr, "runner: %s: cannot be written\n", o.traceFile->string().c_str());
        return 1;
    }
    Random::seed(o.seed);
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
    const long frames = o.frames >= 0 ? o.frames : 600;
    for (long i = 0; i < frames; ++i) {
        engine.frame(o.dt);
        if (!engine.fatalError().empty()) {
            std::fprintf(stderr, "runner: %s\n", engine.fatalError().c_str());
            return 1;
        }
    }
    return 0;
}

int runWindow(const Options& o) {
    std::fprintf(stderr, "runner: the window is not available in this build yet; use --headless\n");
    return 1;
}

}  // namespace app
