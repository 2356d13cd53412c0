// src/platform/core/trace.h - one stream of what the game did (analytics, log lines, haptics, sounds,
// scene loads), frame-stamped; the headless game writes it to a file for tests to read.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform::trace {

// Receives every event with its "kind" and details; the sink adds "frame". No sink: nothing happens.
using Sink = std::function<void(std::string_view kind, nlohmann::json details)>;

void setSink(Sink sink);
void emit(std::string_view kind, nlohmann::json details);

}   // namespace platform::trace
