// src/platform/core/log.h - the engine's log: info lines go to stderr and to the trace.
#pragma once
#include <string_view>

namespace platform::log {

enum class Level { Debug, Info, Warning, Error };

// Lines below this level are dropped (default Info; RUNNER_LOG=debug lowers it).
void setLevel(Level level);
void write(Level level, std::string_view message);

inline void debug(std::string_view m) { write(Level::Debug, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void warning(std::string_view m) { write(Level::Warning, m); }
inline void error(std::string_view m) { write(Level::Error, m); }

}   // namespace platform::log
