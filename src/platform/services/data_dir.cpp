// src/platform/services/data_dir.cpp - the per-user data directory.
#include "platform/services/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
// Tries HOME first, then the password entry of the real user id, then the working directory. An
// empty HOME counts as unset.
fs::path homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return fs::current_path();
}
}   // namespace

fs::path userDataDir() {
    fs::path dir;
    // XDG base directories ignore a relative value.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        dir = fs::path(xdg) / "runner";
    else
        dir = homeDir() / ".local" / "share" / "runner";
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing; a directory that
    // already exists leaves ec clear.
    fs::create_directories(dir, ec);
    if (ec) log::warning("data directory: cannot create " + dir.string() + " (" + ec.message() + ")");
    return dir;
}

}   // namespace platform
