// tools/leveltool/main.cpp - the level tool: builds each level's scene from its description
// (assets/levels/levelNN.json to assets/scenes/levelNN.json) and writes the level count of the
// build list into the loader scene. With --check it rewrites nothing and names what is stale.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "level_builder.h"
#include "platform/core/json_format.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: leveltool build LEVEL.json ... [--assets DIR] [--check]\n"
                               "       leveltool count [--assets DIR] [--check]\n"
                               "  build: each description in assets/levels/ makes the scene of the same name in\n"
                               "         assets/scenes/ (DIR defaults to the folder above the description's)\n"
                               "  count: the loader's totalLevels (and LevelingSystem.totalLevel) from the\n"
                               "         build list assets/scenes/build.json (DIR defaults to assets)\n";

// Returns 1 so that callers can print the help and leave in one statement. A failed build and a
// stale file under --check give the same exit code.
int usage(const std::string& problem) {
    std::fprintf(stderr, "leveltool: %s\n%s", problem.c_str(), kUsage);
    return 1;
}

// Writes `text` to `file` unless it is already there; with `check` only reports. Returns whether
// the file is (or now is) as it should be.
bool settle(const fs::path& file, const std::string& text, bool check, const std::string& stale) {
    // A file that cannot be read counts as different, so a missing scene is created, or reported
    // as stale under --check.
    auto old = platform::readWholeFile(file);
    // Equal text returns before the write, so an up-to-date file is neither touched nor mentioned.
    if (old && old.value() == text) return true;
    if (check) {
        std::fprintf(stderr, "leveltool: %s: %s\n", file.string().c_str(), stale.c_str());
        return false;
    }
    if (auto written = platform::replaceFile(file, text); !written) {
        std::fprintf(stderr, "leveltool: %s\n", written.error().c_str());
        return false;
    }
    std::printf("%s: written\n", file.string().c_str());
    return true;
}

// The whole argument list is parsed before the command is examined, so options may stand before,
// between or after the files. The command itself must come first: in "--check build", "--check" is
// taken as the command and rejected as unknown.
int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("no command");
    const std::string command = args[0];
    bool check = false;
    std::string assets;
    std::vector<fs::path> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--check")
            check = true;
        else if (args[i] == "--assets") {
            // The bound is tested before ++i below steps onto the folder, which also keeps the
            // loop from reading the folder as a description.
            if (i + 1 >= args.size()) return usage("--assets needs a folder");
            assets = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-')
            return usage("unknown option " + args[i]);
        else
            files.emplace_back(args[i]);
    }
    bool ok = true;
    if (command == "build") {
        if (files.empty()) return usage("build needs a level description");
        for (const fs::path& file : files) {
            // Two parents up from the description: assets/levels/level07.json gives assets/levels,
            // then assets.
            const fs::path dir = assets.empty() ? file.parent_path().parent_path() : fs::path(assets);
            auto built = leveltool::buildLevel(file, dir);
            if (!built) {
                std::fprintf(stderr, "leveltool: %s\n", built.error().c_str());
                ok = false;
                // One faulty description does not stop the rest, so a single run reports the
                // faults of every file; ok carries the failure to the exit code.
                continue;
            }
            // &= has no short circuit, so settle still runs for this file after an earlier one has
            // failed. Writing ok && settle(...) would skip it.
            ok &= settle(built.value().sceneFile, platform::formatJson(built.value().scene), check,
                         "not what " + file.string() + " builds (run scripts/format-levels)");
        }
    } else if (command == "count") {
        if (!files.empty()) return usage("count takes no file");
        // There is no description to derive the folder from, so the default is relative to the
        // working directory.
        const fs::path dir = assets.empty() ? fs::path("assets") : fs::path(assets);
        auto count = leveltool::countLevelScenes(dir / "scenes/build.json");
        // The comma discards fprintf's result and returns 1.
        if (!count) return std::fprintf(stderr, "leveltool: %s\n", count.error().c_str()), 1;
        auto loader = leveltool::loaderWithLevelCount(dir / "scenes/loader.json", count.value());
        if (!loader) return std::fprintf(stderr, "leveltool: %s\n", loader.error().c_str()), 1;
        // The loader is both source and target, so the comparison is between the file's present
        // text and its own content with the new count, formatted again.
        ok = settle(dir / "scenes/loader.json", platform::formatJson(loader.value()), check,
                    "its level count is not the " + std::to_string(count.value()) +
                        " level scenes of the build list (run scripts/format-levels)");
    } else {
        return usage("unknown command " + command);
    }
    return ok ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv) {
    // Expected faults come back as Results; this catches what libraries throw, such as filesystem
    // errors, and turns it into exit code 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "leveltool: internal error: %s\n", e.what());
        return 1;
    }
}
