// src/platform/core/log.cpp - the log and the trace sink.
#include "platform/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/trace.h"

namespace platform {
namespace {
log::Level& minimumLevel() {
    static log::Level level = [] {
        const char* env = std::getenv("RUNNER_LOG");
        return env && std::string(env) == "debug" ? log::Level::Debug : log::Level::Info;
    }();
    return level;
}
trace::Sink& traceSink() {
    static trace::Sink sink;
    return sink;
}
}   // namespace

void trace::setSink(Sink sink) { traceSink() = std::move(sink); }

void trace::emit(std::string_view kind, nlohmann::json details) {
    if (traceSink()) traceSink()(kind, std::move(details));
}

void log::setLevel(Level level) { minimumLevel() = level; }

void log::write(Level level, std::string_view message) {
    if (level < minimumLevel()) return;
    static const char* const names[] = {"debug", "info", "warning", "error"};
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
    if (level >= Level::Info)
        trace::emit("log", {{"level", names[static_cast<int>(level)]}, {"message", std::string(message)}});
}

}   // namespace platform
