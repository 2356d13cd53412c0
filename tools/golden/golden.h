// tools/golden/golden.h - every level script played from a fresh start, reduced to hashes of what
// it did (its trace) and of what a few of its frames show (the scene as the renderer is handed it,
// not pixels). The same code runs in every build, so two builds that play a different game
// disagree here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace golden {

struct Play {
    std::string script;   // the file name, "level02.win.json"
    int level = 0;   // the build index it plays: the number in its name
    long frames = 0;   // played: the script's last event and ten seconds more
    std::size_t events = 0;   // trace lines
    std::uint64_t trace = 0;
    std::vector<std::pair<long, std::uint64_t>> scenes;   // frame, hash of what it shows
    std::string error;   // the engine's fatal error, if the play ended on one

    // One line of the stored file: "level02.win.json level=2 frames=2100 events=57 trace=... f300=...".
    std::string line() const;
};

// The level scripts of `dir` (levelNN.<anything>.json), sorted by name.
std::vector<std::filesystem::path> levelScripts(const std::filesystem::path& dir);

// Plays one script through the game's own build order (assets/scenes/build.json) as a player whose
// next level is the number in the script's name, with the random stream seeded 1, at 1/60 s a frame.
// With `dumpDir`, its trace and what its scenes hold are written there as text, to diff two builds.
Play play(const std::filesystem::path& script, const std::filesystem::path& dumpDir = {});

// The stored file against plays of `dir`'s scripts: one line per script that differs, is new or
// is gone, naming it, its level and what differs. Empty when all agree.
std::vector<std::string> compare(const std::filesystem::path& storedFile, const std::vector<Play>& plays);

}   // namespace golden
