// tools/golden/main.cpp - golden --check FILE | --write FILE [SCRIPT_DIR] [--assets DIR] [--dump DIR]
// Plays every level script (tests/levels/ by default) and checks its hashes against FILE, naming
// each script that plays differently, or writes them to FILE (scripts/update-golden does). --dump
// writes each play's trace and scenes as text into DIR: two builds' dumps diff to the difference.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/behaviours.h"
#include "golden.h"

int main(int argc, char** argv) {
    std::string mode, file, assets, dump;
    std::filesystem::path scripts = "tests/levels";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--check" || arg == "--write") && i + 1 < argc) {
            mode = arg;
            file = argv[++i];
        } else if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else if (arg[0] != '-') {
            scripts = arg;
        } else {
            mode.clear();
            break;
        }
    }
    if (mode.empty()) {
        std::fprintf(stderr, "usage: golden --check FILE | --write FILE [SCRIPT_DIR] [--assets DIR] [--dump DIR]\n");
        return 2;
    }
    // The game's files: where the build put them, or where the caller says (the page's build, run
    // by node, sees the machine's own folders).
    if (!assets.empty()) setenv("RUNNER_ASSETS", assets.c_str(), 1);
    app::registerGameBehaviours();
    const auto found = golden::levelScripts(scripts);
    if (found.empty()) {
        std::fprintf(stderr, "golden: no level scripts in %s\n", scripts.c_str());
        return 1;
    }
    std::vector<golden::Play> plays;
    if (!dump.empty()) std::filesystem::create_directories(dump);
    for (const auto& script : found) plays.push_back(golden::play(script, dump));
    if (mode == "--write") {
        std::ofstream out(file, std::ios::trunc);
        out << "# What each level script does, as hashes (tools/golden): regenerate with scripts/update-golden.\n";
        for (const auto& p : plays) out << p.line() << "\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "golden: %s: cannot be written\n", file.c_str());
            return 1;
        }
        std::printf("golden: %zu scripts written to %s\n", plays.size(), file.c_str());
        return 0;
    }
    const auto differences = golden::compare(file, plays);
    for (const auto& d : differences) std::fprintf(stderr, "golden: %s\n", d.c_str());
    if (!differences.empty()) {
        std::fprintf(stderr, "golden: %zu of %zu scripts differ from %s (scripts/update-golden regenerates it)\n",
                     differences.size(), plays.size(), file.c_str());
        return 1;
    }
    std::printf("golden: %zu scripts play as stored\n", plays.size());
    return 0;
}
