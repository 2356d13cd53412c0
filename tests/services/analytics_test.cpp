// tests/services/analytics_test.cpp - level reports: the JSON-lines file, the trace, the recorder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "platform/services/analytics.h"
#include "services/services_support.h"

using namespace platform;
using nlohmann::json;

namespace {

// Checks that level reports reach both a file, as one JSON object per line, and the trace, and
// that a backend that cannot write still traces. This helper parses the file line by line, and a
// line that is not valid JSON throws and fails the test. The tests create their TraceRecorder
// before the backend, so that it is there when the reports are made.
std::vector<json> jsonLines(const std::filesystem::path& file) {
    std::vector<json> lines;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

TEST(Analytics, FileBackendAppendsOneObjectPerLineAndTracesEachReport) {
    ScratchDir dir;
    const auto file = dir / "analytics.jsonl";
    writeFile(file, "{\"event\":\"started\",\"level\":\"Level0\"}\n");   // an earlier run's line stays
    TraceRecorder trace;
    {
        // The inner block destroys this backend before a second one opens the same file, as two
        // runs of the game would.
        auto analytics = makeFileAnalytics(file);
        analytics->levelStarted("Level7");
        analytics->levelFinished(true, 0, "Level8");
    }
    makeFileAnalytics(file)->levelFinished(false, 2.5f, "Level8");   // a later run appends too

    std::vector<json> lines = jsonLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["level"], "Level0");
    for (json& line : lines) {
        if (line["level"] != "Level0") {
            EXPECT_TRUE(line["time"].is_string()) << line;
        }
        // The time differs on every run, so it is checked for type and then dropped before the
        // exact comparisons; erasing a missing key does nothing.
        line.erase("time");
    }
    EXPECT_EQ(lines[1], json::parse(R"({"event":"started","level":"Level7"})"));
    EXPECT_EQ(lines[2], json::parse(R"({"event":"finished","completed":true,"score":0,"level":"Level8"})"));
    // Needed besides the comparison above, since the JSON library treats 0 and 0.0 as equal.
    EXPECT_TRUE(lines[2]["score"].is_number_integer());   // a whole score reads as 0, not 0.0
    EXPECT_EQ(lines[3], json::parse(R"({"event":"finished","completed":false,"score":2.5,"level":"Level8"})"));

    // The file has four lines but the trace three events: the line written by hand was never
    // reported.
    ASSERT_EQ(trace.events.size(), 3u);
    EXPECT_EQ(trace.events[0], json::parse(R"({"kind":"analytics","event":"started","level":"Level7"})"));
    EXPECT_EQ(trace.events[1],
              json::parse(R"({"kind":"analytics","event":"finished","completed":true,"score":0,"level":"Level8"})"));
}

TEST(Analytics, AFileThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    ScratchDir dir;
    TraceRecorder trace;
    auto analytics = makeFileAnalytics(dir.path());   // a directory: never writable as a file
    // Capture starts after the backend is made, so the one line counted below comes from the two
    // reports.
    testing::internal::CaptureStderr();
    analytics->levelStarted("Level1");
    analytics->levelFinished(true, 0, "Level1");
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    EXPECT_NE(stderrText.find(dir.path().string()), std::string::npos) << stderrText;
    EXPECT_EQ(trace.ofKind("analytics").size(), 2u);   // the trace still has both reports
}

// A disk that fills in the middle of a line (here a file-size limit a few bytes on) takes none of
// it; a line left torn by a run killed mid-write gets a line break before the next report.
TEST(Analytics, ALineIsWrittenWholeOrNotAtAll) {
    ScratchDir dir;
    const auto file = dir / "analytics.jsonl";
    const std::string before = "{\"event\":\"started\",\"level\":\"Level0\"}\n";
    writeFile(file, before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 30, before.size() + 30};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        auto analytics = makeFileAnalytics(file);
        analytics->levelStarted("Level1");   // 30 bytes fit, the rest does not
        _exit(analytics->failure().find("File too large") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(file), before);

    writeFile(file, before + "{\"event\":\"sta");   // torn by a kill
    makeFileAnalytics(file)->levelStarted("Level2");
    const std::string text = readFile(file);
    const std::string lastLine = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(json::parse(lastLine, nullptr, false).value("level", ""), "Level2") << text;
}

TEST(Analytics, RecorderKeepsEveryReportInOrder) {
    TraceRecorder trace;
    auto analytics = makeRecordingAnalytics();
    analytics->levelStarted("Level1");
    analytics->levelFinished(false, 0, "Level1");
    EXPECT_EQ(analytics->events(),
              (std::vector<AnalyticsEvent>{{"started", "Level1"}, {"finished", "Level1", false, 0}}));
    EXPECT_EQ(trace.ofKind("analytics").size(), 2u);
}

}   // namespace
