// src/platform/web/console_analytics.cpp - analytics reports on the browser console.
#include <emscripten/emscripten.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/trace.h"
#include "platform/web/web_platform.h"

// clang-format off
EM_JS(void, runner_console_analytics, (const char* line), { console.log('analytics ' + UTF8ToString(line)); });
// clang-format on

namespace platform::web {
namespace {

// A whole score is written as an integer ("score":0), anything else as a decimal number, as in the
// native analytics file.
nlohmann::json scoreValue(float score) {
    if (std::isfinite(score) && std::trunc(score) == score && std::fabs(score) < 1e15f)
        return static_cast<long long>(score);
    return score;
}

std::string isoNow() {
    char text[32] = {};
    // clang-format off
    EM_ASM({ stringToUTF8(new Date().toISOString(), $0, 32); }, text);
    // clang-format on
    return text;
}

class ConsoleAnalytics final : public Analytics {
public:
    void levelStarted(std::string_view levelName) override {
        trace::emit("analytics", {{"event", "started"}, {"level", std::string(levelName)}});
        write({{"event", "started"}, {"level", std::string(levelName)}, {"time", isoNow()}});
    }

    void levelFinished(bool completed, float score, std::string_view levelName) override {
        trace::emit("analytics", {{"event", "finished"},
                                  {"completed", completed},
                                  {"score", scoreValue(score)},
                                  {"level", std::string(levelName)}});
        write({{"event", "finished"},
               {"completed", completed},
               {"score", scoreValue(score)},
               {"level", std::string(levelName)},
               {"time", isoNow()}});
    }

private:
    static void write(const nlohmann::ordered_json& line) {
        runner_console_analytics(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
};

}   // namespace

std::unique_ptr<Analytics> makeConsoleAnalytics() { return std::make_unique<ConsoleAnalytics>(); }

}   // namespace platform::web
