// tests/solver/solver_test.cpp - the level solver: what it plays is what its script replays, its
// thumb keeps to a thumb's limits, its search finds a win and a loss that the game confirms, its
// first-timers are the same for the same seed, and its command line refuses what it cannot do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "solver/first_timers.h"
#include "solver/level_run.h"
#include "solver/search.h"

namespace {

constexpr int kCrowdLevel = 1, kMeterLevel = 2;   // build indices of the game's first two levels
constexpr long kMostFrames = 60L * 150;

solver::Plan plan(const solver::LevelFacts& facts, std::initializer_list<solver::Move> moves) {
    solver::Plan p;
    p.lanes = {facts.lateralMin, 0, facts.lateralMax};
    p.segmentFrames = 60;
    p.moves = moves;
    return p;
}

struct CommandRun {
    int status;
    std::string out;
};
CommandRun solverCommand(const std::string& args) {
    const std::string file = std::filesystem::temp_directory_path() / ("solver_cli_" + std::to_string(::getpid()));
    const int status = std::system((std::string(SOLVER_BINARY) + " " + args + " > " + file + " 2>&1").c_str());
    std::FILE* f = std::fopen(file.c_str(), "r");
    std::string out;
    for (int c; f && (c = std::fgetc(f)) != EOF;) out += char(c);
    if (f) std::fclose(f);
    std::filesystem::remove(file);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}   // namespace

// The script the solver writes drives the game through the game's own script reader to the very
// same end: the same frame, the same outcome, the same payout. A crowd plan with a lifted finger
// and a sweep across the road, and a meter plan from edge to edge.
TEST(SolverReplay, AWrittenPlanReplaysToTheSameEnd) {
    using M = solver::Move;
    const struct {
        int level;
        std::initializer_list<M> moves;
    } cases[] = {{kCrowdLevel, {M{0, false}, M{2, false}, M{1, true}, M{2, false}, M{0, false}, M{1, false}}},
                 {kMeterLevel, {M{2, false}, M{0, false}, M{2, false}, M{1, false}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const solver::LevelFacts facts = solver::readLevelFacts(c.level);
        const solver::PlanOutcome played = solver::playPlan(c.level, plan(facts, c.moves), kMostFrames, 120);
        ASSERT_TRUE(played.error.empty()) << played.error;
        ASSERT_FALSE(played.events.empty());
        const solver::ScriptOutcome replayed =
            solver::playScript(c.level, solver::toScript(played.events).dump(), played.frames);
        ASSERT_TRUE(replayed.error.empty()) << replayed.error;
        EXPECT_EQ(replayed.frames, played.frames);
        EXPECT_EQ(replayed.sight.won, played.sight.won);
        EXPECT_EQ(replayed.sight.lost, played.sight.lost);
        EXPECT_EQ(replayed.sight.payout(), played.sight.payout());
        EXPECT_FLOAT_EQ(replayed.sight.lateral, played.sight.lateral);
        EXPECT_FLOAT_EQ(replayed.sight.forward, played.sight.forward);
    }
}

// From one frame to the next the finger moves no faster than the thumb's top speed, stays on the
// screen, and after a lift stays up for the thumb's re-grip before it lands again.
TEST(SolverThumb, DragsNoFasterThanAThumbAndLiftsAtTheScreensEdge) {
    solver::ThumbLimits limits;
    limits.edgeMargin = 200;   // a narrow strip of screen, so that the sweeps run out of it
    const solver::LevelFacts facts = solver::readLevelFacts(kCrowdLevel);
    using M = solver::Move;
    const solver::PlanOutcome played =
        solver::playPlan(kCrowdLevel, plan(facts, {M{0}, M{2}, M{0}, M{2}, M{0}, M{2}}), kMostFrames, 0, limits);
    ASSERT_TRUE(played.error.empty()) << played.error;
    const float perFrame = limits.maxSpeed * solver::kFrameStep + 0.1f;   // a tenth of a pixel of rounding
    long lastUp = -1000, regrips = 0;
    const solver::FingerEvent* last = nullptr;
    for (const solver::FingerEvent& e : played.events) {
        EXPECT_GE(e.x, limits.edgeMargin - 0.1f);
        EXPECT_LE(e.x, solver::kScreenWidth - limits.edgeMargin + 0.1f);
        if (e.kind == solver::FingerEvent::Kind::Up) lastUp = e.frame;
        if (e.kind == solver::FingerEvent::Kind::Down && lastUp >= 0) {
            ++regrips;
            EXPECT_GE(e.frame - lastUp, long(limits.regripSeconds * 60)) << "landed again at frame " << e.frame;
        }
        if (last && e.kind == solver::FingerEvent::Kind::Move && last->kind != solver::FingerEvent::Kind::Up &&
            e.frame == last->frame + 1) {
            EXPECT_LE(std::abs(e.x - last->x), perFrame) << "frame " << e.frame;
        }
        last = &e;
    }
    EXPECT_GT(regrips, 0) << "the sweeps never ran out of screen";
}

// The search on the first meter level, with the smallest beam and long segments (a few dozen
// plays, so that the checked builds run it quickly too): the win it writes wins when the game
// plays it, and the loss loses.
TEST(SolverSearch, FindsAWinAndALossThatTheGameConfirms) {
    const solver::LevelFacts facts = solver::readLevelFacts(kMeterLevel);
    EXPECT_EQ(facts.kind, solver::LevelKind::Meter);
    for (const solver::Goal goal : {solver::Goal::Win, solver::Goal::Lose}) {
        SCOPED_TRACE(goal == solver::Goal::Win ? "win" : "loss");
        solver::SearchOptions o;
        o.goal = goal;
        o.beamWidth = 1;
        o.lanes = 3;
        o.segmentFrames = 90;
        const solver::SearchResult found = solver::search(kMeterLevel, facts, o);
        ASSERT_TRUE(found.found) << found.why;
        const solver::ScriptOutcome replayed =
            solver::playScript(kMeterLevel, solver::toScript(found.outcome.events).dump(), kMostFrames);
        EXPECT_EQ(replayed.sight.won, goal == solver::Goal::Win);
        EXPECT_EQ(replayed.sight.lost, goal == solver::Goal::Lose);
        if (goal == solver::Goal::Win) {
            EXPECT_GT(replayed.sight.payout(), 0);
        }
    }
}

// The same seed gives the same players and the same figure; another seed, other players.
TEST(SolverFirstTimers, AreTheSameForTheSameSeed) {
    const solver::Thumb a = solver::drawThumb(1, 0), b = solver::drawThumb(1, 0), c = solver::drawThumb(1, 1);
    EXPECT_EQ(a.reaction, b.reaction);
    EXPECT_EQ(a.limits.maxSpeed, b.limits.maxSpeed);
    EXPECT_NE(a.reaction, c.reaction);
    for (int i = 0; i < 50; ++i) {
        const solver::Thumb t = solver::drawThumb(7, i);
        EXPECT_TRUE(t.reaction >= 0.18f && t.reaction <= 0.6f) << t.reaction;
        EXPECT_TRUE(t.limits.maxSpeed >= 500 && t.limits.maxSpeed <= 1000) << t.limits.maxSpeed;
    }
    const solver::LevelFacts facts = solver::readLevelFacts(kCrowdLevel);
    const solver::Population first = solver::playFirstTimers(kCrowdLevel, facts, 4, 3);
    const solver::Population again = solver::playFirstTimers(kCrowdLevel, facts, 4, 3);
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.players, 4);
    EXPECT_EQ(first.wins, again.wins);
    EXPECT_EQ(first.lostEarly, again.lostEarly);
}

// What the solver cannot do is one line and a non-zero exit, before any search.
TEST(SolverCommandLine, RefusesWhatItCannotDoInOneLine) {
    const std::string tmp = std::filesystem::temp_directory_path();
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"", 2, "solver: --level N is required"},
        {"--level 1 --win " + tmp + "/w.json", 2, "solver: --win and --lose are required"},
        {"--level x --win a --lose b", 2, "solver: --level x: expected a build index of 1 or more"},
        {"--level 1 --frobnicate 2", 2, "solver: --frobnicate: unknown option"},
        {"--level 99 --only-difficulty", 1, "solver: --level 99: the build has levels 1 to "},
        {"--level 1 --only-difficulty --assets /nonexistent", 1,
         "solver: /nonexistent: no scenes/build.json in this assets folder"},
        {"--level 1 --win /nonexistent/w.json --lose " + tmp + "/l.json", 1,
         "solver: /nonexistent/w.json: cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun r = solverCommand(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
    }
}
