// src/platform/services/analytics.h - the publisher's analytics: level started and level finished.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every call also emits trace "analytics" ({"event": "started"|"finished", "level", and for a
// finished level "completed" and "score"}). Reports never fail the game.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void levelStarted(std::string_view levelName) = 0;
    virtual void levelFinished(bool completed, float score, std::string_view levelName) = 0;
    // Why reports stopped being saved this run (said once on stderr already), or empty.
    virtual std::string failure() const { return {}; }
};

// Appends one JSON object per line to `file` (analytics.jsonl in the data directory), e.g.
// {"event":"started","level":"Level1","time":"2024-05-01T12:00:00.000Z"}, each line whole or not
// at all. A file that cannot be written (a pipe no one reads, a full disk) gets one line on
// stderr; later reports then go to the trace only, and failure() says why.
std::unique_ptr<Analytics> makeFileAnalytics(const std::filesystem::path& file);

struct AnalyticsEvent {
    std::string event;   // "started" or "finished"
    std::string level;
    bool completed = false;   // finished only
    float score = 0;   // finished only
    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

// Test backend: keeps every report in order.
class RecordingAnalytics : public Analytics {
public:
    void levelStarted(std::string_view levelName) override;
    void levelFinished(bool completed, float score, std::string_view levelName) override;
    const std::vector<AnalyticsEvent>& events() const { return events_; }

private:
    std::vector<AnalyticsEvent> events_;
};
std::unique_ptr<RecordingAnalytics> makeRecordingAnalytics();

}   // namespace platform
