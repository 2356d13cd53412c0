// src/platform/services/analytics.cpp - analytics reports to a JSON-lines file, to the trace, or to a list.
#include "platform/services/analytics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/output_file.h"
#include "platform/core/trace.h"

namespace platform {

namespace {

// A whole score is written as an integer ("score":0), anything else as a decimal number.
nlohmann::json scoreValue(float score) {
    // The size bound keeps the cast inside the range of long long, where converting a larger float
    // would be undefined. So 250.0f is written as 250, while 2.5f falls through to the decimal
    // return.
    if (std::isfinite(score) && std::trunc(score) == score && std::fabs(score) < 1e15f)
        return static_cast<long long>(score);
    // NaN and infinity also end up here, and the JSON library writes them as null.
    return score;
}

void traceStarted(std::string_view level) {
    trace::emit("analytics", {{"event", "started"}, {"level", std::string(level)}});
}
void traceFinished(bool completed, float score, std::string_view level) {
    trace::emit(
        "analytics",
        {{"event", "finished"}, {"completed", completed}, {"score", scoreValue(score)}, {"level", std::string(level)}});
}

// "2024-05-01T12:00:00.000Z"
std::string utcNow() {
    using namespace std::chrono;
    // The clock is read once, so the seconds and the milliseconds below belong to the same
    // instant.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The remainder of the milliseconds since the epoch: 1714564800123 gives 123.
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    // Fills the caller's struct, not a shared static one. tm_year counts from 1900 and tm_mon from
    // 0, so 124 and 4 print as 2024-05.
    gmtime_r(&seconds, &utc);
    char text[64];   // room for any int, so the format never truncates
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

// Each report is traced first and appended second, so the trace stays complete after the file has
// failed.
class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

    void levelStarted(std::string_view levelName) override {
        traceStarted(levelName);
        // ordered_json keeps the keys in the order given here; plain json would sort them by name.
        nlohmann::ordered_json line{{"event", "started"}, {"level", std::string(levelName)}, {"time", utcNow()}};
        append(line);
    }

    void levelFinished(bool completed, float score, std::string_view levelName) override {
        traceFinished(completed, score, levelName);
        nlohmann::ordered_json line{{"event", "finished"},
                                    {"completed", completed},
                                    {"score", scoreValue(score)},
                                    {"level", std::string(levelName)},
                                    {"time", utcNow()}};
        append(line);
    }

private:
    // Opened per report: reports are rare, and a file removed or rotated meanwhile is simply
    // recreated. A line goes in whole or not at all (a disk filling mid-line takes it back).
    void append(const nlohmann::ordered_json& line) {
        // After the first failure later reports stop here, so the warning is logged once and
        // failure_ keeps the first reason.
        if (broken_) return;
        // The replace handler substitutes invalid UTF-8 in a level name, where the default handler
        // would throw. Indent -1 keeps the object on one line, and a newline inside a string is
        // escaped, so the added one alone ends the record.
        const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        Result<OutputFile> out = OutputFile::open(file_, OutputFile::Mode::Append);
        // A failed open is turned into a failed write, so the single check below covers both, and
        // out.value() is touched only when the file opened.
        Result<void> written = out ? out.value().write(text, true) : Result<void>(Failure{out.error()});
        // Closing can still report an error, so its result counts too; after a failed write it is
        // skipped, which keeps the earlier error.
        if (written && out) written = out.value().close();
        if (!written) {
            broken_ = true;
            failure_ = "analytics: " + written.error() + "; further reports are not saved this run";
            log::warning(failure_);
        }
    }

    std::filesystem::path file_;
    bool broken_ = false;

public:
    std::string failure() const override { return failure_; }

private:
    std::string failure_;
};

}   // namespace

std::unique_ptr<Analytics> makeFileAnalytics(const std::filesystem::path& file) {
    return std::make_unique<FileAnalytics>(file);
}

void RecordingAnalytics::levelStarted(std::string_view levelName) {
    traceStarted(levelName);
    // completed and score keep their defaults, so a started event compares equal to one built from
    // the same two strings.
    events_.push_back({"started", std::string(levelName)});
}

void RecordingAnalytics::levelFinished(bool completed, float score, std::string_view levelName) {
    traceFinished(completed, score, levelName);
    // Keeps the float as passed; the conversion to a whole number applies only to the trace.
    events_.push_back({"finished", std::string(levelName), completed, score});
}

std::unique_ptr<RecordingAnalytics> makeRecordingAnalytics() { return std::make_unique<RecordingAnalytics>(); }

}   // namespace platform
