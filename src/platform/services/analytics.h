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
};

// Appends one JSON object per line to `file` (analytics.jsonl in the data directory), e.g.
// {"event":"started","level":"Level1","time":"2024-05-01T12:00:00.000Z"}. A file that cannot be
// written gets one line on stderr; later reports then go to the trace only.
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
