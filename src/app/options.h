// src/app/options.h - the runner's command line.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Screenshot {
    long frame;
    std::filesystem::path file;
};

struct Options {
    bool headless = false;
    std::optional<std::filesystem::path> dataDir;
    long frames = -1;   // shown frames to run (headless default 600; the window runs until closed)
    std::optional<std::filesystem::path> inputScript;
    std::optional<unsigned long long> seed;   // default: 1 headless (repeatable), the clock in the window
    double dt = 1.0 / 60;   // headless: the time each shown frame stands for
    std::optional<std::filesystem::path> traceFile;
    std::optional<std::filesystem::path> audioOut;   // headless: the mix written as a WAV file
    std::vector<Screenshot> screenshots;
    int width = 540, height = 960;
    int firstScene = 0;   // --scene N: start at another build index (development)
    int level = 0;   // --level N: the loader loads build index N this run
    bool devKeys = false;   // --dev-keys: the key N skips a level in the window game
    bool startupReport = false;   // --startup-report: a line at the first drawn frame and the first level frame
    bool frameRateReport = false;   // --frame-rate-report: the window's frames a second, every 5 s of a level
    bool listBehaviours = false;
    bool schema = false;   // --schema: print the JSON Schema of scene and prefab files
    std::optional<std::filesystem::path> checkFile;
    bool format = false;   // --format FILE...: lay the files out in the level-file form
    bool formatCheckOnly = false;   // --format --check FILE...: only report the files out of form
    std::vector<std::filesystem::path> formatFiles;
    bool help = false;
};

// Parses argv; on a bad command line returns the message to print (and exit 2 with).
std::string parseOptions(int argc, char** argv, Options& out);
extern const char* const kUsage;

}   // namespace app
