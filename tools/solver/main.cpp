// tools/solver/main.cpp - the level solver: finds a winning script with the best payout it can,
// a losing script, and the share of simulated first-timers who win the level (docs/solver.md).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/first_timers.h"
#include "solver/level_run.h"
#include "solver/search.h"

namespace {

// Turns the command line into one of three jobs: searching for a winning and a losing script,
// reporting the first-timers' figure alone, or printing a JSON line about the level. parse() fills
// a CommandLine, main() prepares the assets, checks the level and reads its facts, and those facts
// then feed whichever job was chosen. Results go to standard output, while progress and errors go
// to standard error. The exit code is 2 for a bad command line, 1 for a failure later on and 0 on
// success.
constexpr const char* kUsage =
    "usage: solver --level N --win WIN.json --lose LOSE.json [--assets DIR] [--players COUNT] [--seed S]\n"
    "       solver --level N --only-difficulty [--assets DIR] [--players COUNT] [--seed S]\n"
    "       solver --level N --describe [--win STORED.json] [--assets DIR]   (one JSON line, for the level table)\n"
    "  N is the level's build index (1 is the first level of assets/scenes/build.json); the last\n"
    "  line printed is the share of simulated first-time players who win (docs/solver.md)\n";

// Level 0 means that none was given, which works because parse() accepts only 1 and up.
struct CommandLine {
    int level = 0;
    std::string winFile, loseFile;
    std::optional<std::filesystem::path> assets;
    int players = solver::kDefaultPlayers;
    unsigned long long seed = solver::kDefaultSeed;
    bool onlyDifficulty = false;   // no search: the first-timers' figure alone
    bool describe = false;   // no search: kind, mechanics, figure and a stored script's payout
};

int usage(const std::string& problem) {
    std::fprintf(stderr, "solver: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Returns an empty string when the options are usable, otherwise the problem to show. When an
// option is repeated the last one counts.
std::string parse(int argc, char** argv, CommandLine& cl) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // These two take no value, so they are handled before the next argument is consumed.
        if (a == "--only-difficulty" || a == "--describe") {
            (a == "--describe" ? cl.describe : cl.onlyDifficulty) = true;
            continue;
        }
        if (i + 1 >= args.size()) return a + ": expected a value after it";
        const std::string& v = args[++i];
        // Accepts a number only if the whole text was read: "12x" stops at the x and is refused.
        // Empty text needs its own test, since strtol would end at its terminator and look
        // complete.
        auto number = [&](long lo, long hi, long& into) {
            char* end = nullptr;
            into = std::strtol(v.c_str(), &end, 10);
            return !v.empty() && *end == 0 && into >= lo && into <= hi;
        };
        long n = 0;
        if (a == "--level") {
            if (!number(1, 100000, n)) return "--level " + v + ": expected a build index of 1 or more";
            cl.level = int(n);
        } else if (a == "--win") {
            cl.winFile = v;
        } else if (a == "--lose") {
            cl.loseFile = v;
        } else if (a == "--assets") {
            cl.assets = v;
        } else if (a == "--players") {
            if (!number(1, 100000, n)) return "--players " + v + ": expected a count of 1 or more";
            cl.players = int(n);
        } else if (a == "--seed") {
            if (!number(0, 2147483647, n)) return "--seed " + v + ": expected a whole number";
            cl.seed = (unsigned long long)n;
        } else {
            return a + ": unknown option";
        }
    }
    if (cl.level == 0) return "--level N is required";
    // The two modes without a search do not need the files. --describe may still be given --win,
    // which it then reads and does not write.
    if (!cl.onlyDifficulty && !cl.describe && (cl.winFile.empty() || cl.loseFile.empty()))
        return "--win and --lose are required";
    return {};
}

// Puts one event on each line, with a comma after all but the last, so the file is valid JSON and
// still easy to compare by line. No events give an empty list.
bool writeScript(const std::string& file, const std::vector<solver::FingerEvent>& events) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) return false;
    const nlohmann::json script = solver::toScript(events);
    out << "[\n";
    for (std::size_t i = 0; i < script.size(); ++i)
        out << "  " << script[i].dump() << (i + 1 < script.size() ? ",\n" : "\n");
    out << "]\n";
    // Flushing before the test brings out write errors, such as a full disk, that would otherwise
    // surface only when the stream closes.
    return bool(out.flush());
}

int failure(const std::string& message) {
    std::fprintf(stderr, "solver: %s\n", message.c_str());
    return 1;
}

// The last line: the share of the first-timers who win.
int reportDifficulty(const CommandLine& cl, const solver::LevelFacts& facts) {
    // Uses the seed from the command line, so repeating the command gives the same figure.
    const solver::Population crowd = solver::playFirstTimers(cl.level, facts, cl.players, cl.seed);
    if (!crowd.error.empty()) return failure("level " + std::to_string(cl.level) + ": " + crowd.error);
    std::printf("first-timers win %.3f (%d of %d; %d lost in their first ten seconds)\n", crowd.winShare(), crowd.wins,
                crowd.players, crowd.lostEarly);
    return 0;
}

// One JSON line for the level table: the level's kind, what it is made of, its figure, and what
// the stored win script (--win) pays when played.
int describeLevel(const CommandLine& cl, const solver::LevelFacts& facts) {
    const solver::Population crowd = solver::playFirstTimers(cl.level, facts, cl.players, cl.seed);
    if (!crowd.error.empty()) return failure("level " + std::to_string(cl.level) + ": " + crowd.error);
    // The list starts at build index 1, hence the minus one. main() has already checked that the
    // level is within the list, so at() does not throw here unless the list changes in between.
    const solver::BuildLevel level = solver::buildLevels().at(std::size_t(cl.level - 1));
    // roadSeconds is rounded to a tenth: 23.46 becomes 235 and then 23.5.
    nlohmann::json line = {{"level", cl.level},
                           {"scene", level.scene.filename().string()},
                           {"kind", facts.kind == solver::LevelKind::Crowd ? "crowd" : "meter"},
                           {"mechanics", solver::mechanicsOf(cl.level)},
                           {"roadSeconds", std::lround(facts.roadSeconds * 10) / 10.0},
                           {"firstTimersWin", crowd.winShare()}};
    // The stored script is optional. Without it the two stored fields are absent from the line, so
    // a reader must not expect them.
    if (!cl.winFile.empty()) {
        std::ifstream in(cl.winFile);
        if (!in) return failure(cl.winFile + ": cannot be read");
        std::stringstream text;
        text << in.rdbuf();
        // The limit comes to 9180 frames, 153 seconds of game. A script that has not ended by then
        // is no error and shows as storedWins false.
        const solver::ScriptOutcome o = solver::playScript(cl.level, text.str(), 60L * 150 + 180);
        if (!o.error.empty()) return failure(cl.winFile + ": " + o.error);
        line["storedWins"] = o.sight.won;
        line["storedPayout"] = o.sight.payout();
    }
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (std::string problem = parse(argc, argv, cl); !problem.empty()) return usage(problem);
    // Has to come before levelCount(), which reads the build list from the assets chosen here.
    if (std::string problem = solver::prepareGame(cl.assets); !problem.empty()) return failure(problem);
    if (const int count = solver::levelCount(); cl.level > count)
        return failure("--level " + std::to_string(cl.level) + ": the build has levels 1 to " + std::to_string(count));

    // A script that could not be written would waste the search: find out first.
    for (const std::string& file : {cl.winFile, cl.loseFile})
        if (!cl.describe && !file.empty() && !std::ofstream(file, std::ios::app))
            return failure(file + ": cannot be written");
    // Also serves as a trial start: a level that cannot be loaded or never reaches the road ends
    // the program before any search.
    const solver::LevelFacts facts = solver::readLevelFacts(cl.level);
    if (!facts.error.empty()) return failure("level " + std::to_string(cl.level) + ": " + facts.error);
    const char* kind = facts.kind == solver::LevelKind::Crowd ? "crowd" : "meter";
    auto progress = [&](const char* what) {
        // The label is captured by value because it is a parameter of the outer lambda and is gone
        // once that returns. The command line is held by reference and outlives both searches.
        return [&, what](const std::string& line) {
            std::fprintf(stderr, "solver: level %d, %s: %s\n", cl.level, what, line.c_str());
        };
    };

    // Tested first, so if both mode options are given, only the figure is printed.
    if (cl.onlyDifficulty) return reportDifficulty(cl, facts);
    if (cl.describe) return describeLevel(cl, facts);

    solver::SearchOptions winning;
    winning.segmentFrames = solver::segmentFramesFor(facts);
    // The segment length is derived from this level's facts, and the losing search below reuses
    // it.
    winning.progress = progress("the win");
    const solver::SearchResult win = solver::search(cl.level, facts, winning);
    if (!win.found) return failure("level " + std::to_string(cl.level) + ": no winning script found: " + win.why);
    // The old script is replaced only now that a win is in hand. The earlier check opened the file
    // for appending, which leaves its contents alone.
    if (!writeScript(cl.winFile, win.outcome.events)) return failure(cl.winFile + ": cannot be written");
    std::printf("level %d (%s): won in %.1f s of game, payout %d; %ld plays, %.1f M frames, in %.1f s\n", cl.level,
                kind, double(win.outcome.frames) / 60, win.outcome.sight.payout(), win.plays,
                double(win.framesPlayed) / 1e6, win.seconds);

    solver::SearchOptions losing;
    losing.goal = solver::Goal::Lose;
    losing.segmentFrames = winning.segmentFrames;
    // The losing search gets its own limit on frames played, two million in total over its plays.
    losing.framesBudget = 2'000'000;
    losing.progress = progress("the loss");
    const solver::SearchResult loss = solver::search(cl.level, facts, losing);
    // The winning script has already been written by this point and stays on disk, although the
    // exit code reports a failure.
    if (!loss.found) return failure("level " + std::to_string(cl.level) + ": no losing script found: " + loss.why);
    if (!writeScript(cl.loseFile, loss.outcome.events)) return failure(cl.loseFile + ": cannot be written");
    std::printf("level %d (%s): lost in %.1f s of game; %ld plays, %.1f M frames, in %.1f s\n", cl.level, kind,
                double(loss.outcome.frames) / 60, loss.plays, double(loss.framesPlayed) / 1e6, loss.seconds);

    // Runs last so that the share of winners is the final line of output, as the usage text
    // promises.
    return reportDifficulty(cl, facts);
}
