// src/platform/services/data_dir.h - where the game keeps the player's files (progress, analytics).
#pragma once
#include <filesystem>

namespace platform {

// $XDG_DATA_HOME/runner (when it is an absolute path) or ~/.local/share/runner, created if missing.
// A directory that cannot be created is reported on stderr and returned anyway: the services that
// write there then fall back on their own (the progress store keeps to memory).
std::filesystem::path userDataDir();

}   // namespace platform
