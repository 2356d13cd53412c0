// src/platform/core/log.cpp - the log and the trace sink.
#include "platform/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/json_input.h"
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

namespace {
// The trace is JSON text, which holds only UTF-8: a text from outside (a scene's name, a file's
// bytes in an error line) that is not is written with its stray bytes escaped, never thrown on.
void makeUtf8(nlohmann::json& value, int depth = 0) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (!isUtf8(text)) text = oneLine(text, text.size() * 4 + 8);
    } else if (value.is_structured() && depth < kMaxJsonNesting) {
        for (auto& item : value) makeUtf8(item, depth + 1);
    }
}
}   // namespace

void trace::emit(std::string_view kind, nlohmann::json details) {
    if (!traceSink()) return;
    makeUtf8(details);
    std::string kindText(kind);
    if (!isUtf8(kindText)) kindText = oneLine(kindText);
    traceSink()(kindText, std::move(details));
}

void log::setLevel(Level level) { minimumLevel() = level; }

void log::write(Level level, std::string_view message) {
    if (level < minimumLevel()) return;
    static const char* const names[] = {"debug", "info", "warning", "error"};
    // One line each, whatever bytes the message carries: a newline or a stray byte from a file is
    // shown escaped, and a message that echoes a huge name is cut.
    const std::string line = oneLine(message, 4000);
    std::fprintf(stderr, "[%s] %s\n", names[static_cast<int>(level)], line.c_str());
    if (level >= Level::Info) trace::emit("log", {{"level", names[static_cast<int>(level)]}, {"message", line}});
}

}   // namespace platform
