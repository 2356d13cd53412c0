// src/app/options.cpp
#include "app/options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace app {

// Turns the command line into an Options in one pass from left to right. Each argument is matched
// against a chain of names, a value is taken by stepping the loop's own index, and numbers go
// through parseNumber before their range is checked. The first bad argument ends the pass with its
// message, and what was stored before it stays in the Options. An option given twice keeps its
// last value, except --screenshot, which adds to a list.
const char* const kUsage =
    "usage: runner [--data-dir DIR] [--width W --height H] [--dev-keys] [--frames N] [--level BUILD_INDEX]\n"
    "              [--startup-report] [--frame-rate-report]\n"
    "       runner --headless [--data-dir DIR] [--frames N] [--input SCRIPT.json] [--seed S] [--dt SECONDS]\n"
    "              [--trace FILE.jsonl] [--screenshot FRAME:FILE.png ...] [--level BUILD_INDEX] [--scene BUILD_INDEX]\n"
    "              [--audio-out FILE.wav] [--startup-report]\n"
    "       runner --list-behaviours\n"
    "       runner --schema\n"
    "       runner --check SCENE_OR_PREFAB.json\n"
    "       runner --format [--check] FILE.json ...\n";

namespace {

// Succeeds only when the whole text is a number, so "12x" and an empty string fail. out may have
// been overwritten even then, so use it only on true.
template <class T> bool parseNumber(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        // strtod needs a terminated string, which a view does not promise, hence the copy. It also
        // accepts "nan" and "inf", which callers must rule out by range.
        std::string s(text);
        out = static_cast<T>(std::strtod(s.c_str(), &end));
        return !s.empty() && end == s.c_str() + s.size();
    } else {
        // from_chars takes no leading space or plus sign, and reports a value too large for T
        // through ec.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && p == text.data() + text.size();
    }
}

}   // namespace

std::string parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves the outer loop's i onto the next argument, so that one is not read as an option.
        // Whatever stands there is taken: "--trace --headless" names a file "--headless".
        auto value = [&](std::string_view& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        auto needs = [&](const char* what) { return std::string(a) + ": expected " + what; };
        if (a == "--headless")
            o.headless = true;
        else if (a == "--dev-keys")
            o.devKeys = true;
        else if (a == "--startup-report")
            o.startupReport = true;
        else if (a == "--frame-rate-report")
            o.frameRateReport = true;
        else if (a == "--list-behaviours")
            o.listBehaviours = true;
        else if (a == "--schema")
            o.schema = true;
        else if (a == "--format") {
            // Every argument after it is a file to format, or --check.
            o.format = true;
            // Runs i up to argc, which ends the outer loop too. Here --check is a bare flag, while
            // outside --format it takes a file.
            for (++i; i < argc; ++i) {
                if (std::string_view(argv[i]) == "--check")
                    o.formatCheckOnly = true;
                else
                    o.formatFiles.emplace_back(argv[i]);
            }
            if (o.formatFiles.empty()) return "--format: expected one or more JSON files";
        } else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--data-dir") {
            if (!value(v)) return needs("a directory");
            o.dataDir = std::filesystem::path(v);
        } else if (a == "--input") {
            if (!value(v)) return needs("a script file");
            o.inputScript = std::filesystem::path(v);
        } else if (a == "--trace") {
            if (!value(v)) return needs("a file");
            o.traceFile = std::filesystem::path(v);
        } else if (a == "--audio-out") {
            if (!value(v)) return needs("a .wav file");
            o.audioOut = std::filesystem::path(v);
        } else if (a == "--check") {
            if (!value(v)) return needs("a scene or prefab file");
            o.checkFile = std::filesystem::path(v);
        } else if (a == "--frames") {
            if (!value(v) || !parseNumber(v, o.frames) || o.frames < 0) return needs("a frame count");
        } else if (a == "--seed") {
            // Parsed as unsigned, so "-1" is refused rather than wrapped to a huge seed.
            unsigned long long seed = 0;
            if (!value(v) || !parseNumber(v, seed)) return needs("a whole number");
            o.seed = seed;
        } else if (a == "--dt") {
            // The range test is negated so that NaN, which fails both comparisons, is refused.
            if (!value(v) || !parseNumber(v, o.dt) || !(o.dt > 0 && o.dt <= 1)) return needs("seconds in (0, 1]");
        } else if (a == "--width") {
            if (!value(v) || !parseNumber(v, o.width) || o.width < 64 || o.width > 8192)
                return needs("pixels (64..8192)");
        } else if (a == "--height") {
            if (!value(v) || !parseNumber(v, o.height) || o.height < 64 || o.height > 8192)
                return needs("pixels (64..8192)");
        } else if (a == "--level") {
            if (!value(v) || !parseNumber(v, o.level) || o.level < 1) return needs("a level's build index (1 or more)");
        } else if (a == "--scene") {
            if (!value(v) || !parseNumber(v, o.firstScene) || o.firstScene < 0) return needs("a build index");
        } else if (a == "--screenshot") {
            if (!value(v)) return needs("FRAME:FILE.png");
            // Splits at the first colon: "120:a:b.png" gives frame 120 and file "a:b.png", while
            // "120:" and ":a.png" are refused.
            auto colon = v.find(':');
            Screenshot s{};
            if (colon == std::string_view::npos || !parseNumber(v.substr(0, colon), s.frame) || s.frame < 1 ||
                colon + 1 == v.size())
                return needs("FRAME:FILE.png with FRAME 1 or more");
            s.file = std::filesystem::path(v.substr(colon + 1));
            o.screenshots.push_back(s);
        } else
            return "unknown option '" + std::string(a) + "'";
    }
    return {};
}

}   // namespace app
