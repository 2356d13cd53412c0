// tools/solver/search.cpp
#include "solver/search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

namespace solver {

// Finds a sequence of steering moves that wins or loses a level by beam search. Starting from a
// plan of no moves, search extends the surviving plans by one segment per depth, and playPlan
// replays each extension from the level's start, so no game state is carried between plays. Plays
// that end leave the beam as results or dead ends; the rest are scored by ranked, thinned by
// signature and passed on by nextBeam. The loop stops on an empty beam, the frame limit, the frame
// budget, a game error or, when losing is the goal, the first loss.
PlanOutcome playPlan(int buildIndex, const Plan& plan, long maxFrames, long tailFrames, const ThumbLimits& thumb) {
    PlanOutcome out;
    LevelRun run(buildIndex);
    Steering steering(thumb);
    const long planEnd = kFirstTouchFrame + long(plan.moves.size()) * plan.segmentFrames;
    long endFrame = std::min(planEnd, maxFrames);
    bool ended = false;
    while (run.frame() < endFrame && run.error().empty()) {
        const long next = run.frame() + 1;   // the frame about to be played
        if (next >= kFirstTouchFrame && !plan.moves.empty()) {
            // The clamp holds the last move once the index runs past the plan. With one move of 36
            // frames the plan ends at frame 76, where (76 - 40) / 36 is already 1, and the tail
            // after a win goes further still.
            const std::size_t k =
                std::min(std::size_t((next - kFirstTouchFrame) / plan.segmentFrames), plan.moves.size() - 1);
            const Move& m = plan.moves[k];
            steering.drive(run, plan.lanes[std::size_t(m.lane)], !m.lifted);
        }
        const Sight& s = run.step();
        // The end frame is set once. A win that stays true on later frames would otherwise push it
        // ahead by the tail each time.
        if (!ended && (s.won || s.lost)) {
            ended = true;
            // A loss makes the current frame the end, so the loop stops at once; a win plays on
            // for the tail, but not past maxFrames.
            endFrame = s.won ? std::min(maxFrames, run.frame() + tailFrames) : run.frame();
        }
    }
    out.sight = run.sight();
    out.frames = run.frame();
    out.events = run.events();
    out.error = run.error();
    return out;
}

namespace {

using Clock = std::chrono::steady_clock;

// A plan still in play, with the state its replay ended in and its rank, higher being better.
struct Candidate {
    Plan plan;
    Sight sight;
    double score = 0;
};

// A losing search ranks plays the other way round: fewer leaders, a lower meter, fewer moves.
double ranked(const Sight& s, Goal goal) {
    if (goal == Goal::Win) return s.score();
    if (s.won) return -1e9;
    if (s.lost) return 1e6 - s.forward;
    Sight standing = s;   // ... but, as a winning search does, goes on along the road
    standing.forward = 0;
    // The difference is the part of the score owed to forward, which keeps its sign while the rest
    // is negated: a standing score of 30 with 5 more for the road ranks at -30 + 5 = -25.
    return -standing.score() + (s.score() - standing.score());
}

// Plays that look alike to the game are kept once, so the beam holds different ideas.
auto signature(const Sight& s) {
    // Sideways places are compared in thirds of a unit: 1.0 and 1.1 both round to 3, while 1.2
    // gives 4.
    return std::make_tuple(int(std::lround(s.lateral * 3)), s.leaders, int(std::lround(s.meter)), s.greens, s.moves,
                           s.diamonds, int(std::lround(s.forward)));
}

std::string describe(const Sight& s) {
    char text[160];
    if (s.meterLevel)
        std::snprintf(text, sizeof text, "meter %.0f, %.0f along, %.1f across", s.meter, s.forward, s.lateral);
    else
        std::snprintf(text, sizeof text, "%d leaders, %.0f along, %.1f across", s.leaders, s.forward, s.lateral);
    return text;
}

// The plan of no moves, its lanes spread evenly across the road.
Plan emptyPlan(const LevelFacts& facts, const SearchOptions& o) {
    // Needs at least two lanes, as the spacing divides by lanes - 1. Seven lanes over -3 to 3 land
    // on -3, -2 and so on up to 3, both edges included.
    Plan base;
    base.segmentFrames = o.segmentFrames;
    for (int i = 0; i < o.lanes; ++i)
        base.lanes.push_back(facts.lateralMin + (facts.lateralMax - facts.lateralMin) * float(i) / float(o.lanes - 1));
    return base;
}

// What a segment may do: walk in any lane, and on a crowd level searched for a win, stand still.
std::vector<Move> movesFor(const LevelFacts& facts, const SearchOptions& o) {
    std::vector<Move> options;
    for (int i = 0; i < o.lanes; ++i) options.push_back({i, false});
    // The lane of a lifted move steers nothing, but playPlan still looks it up, so it must be a
    // valid index.
    if (facts.kind == LevelKind::Crowd && o.goal == Goal::Win) options.push_back({o.lanes / 2, true});
    return options;
}

// The best-ranked plays, those alike kept once, as many as the beam holds.
std::vector<Candidate> nextBeam(std::vector<Candidate> children, int width) {
    // A stable sort leaves equal scores in the order they were tried, so the same search picks the
    // same beam again.
    std::stable_sort(children.begin(), children.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> beam;
    std::set<decltype(signature(Sight{}))> seen;
    for (Candidate& c : children) {
        if (int(beam.size()) >= width) break;
        // The children come best first, so the one kept among lookalikes is the best ranked.
        if (!seen.insert(signature(c.sight)).second) continue;
        beam.push_back(std::move(c));
    }
    return beam;
}

std::string progressLine(double gameSeconds, const SearchResult& result, double seconds,
                         const std::vector<Candidate>& beam, double bestPayout) {
    char line[200];
    const Sight lead = beam.empty() ? Sight{} : beam.front().sight;
    std::snprintf(line, sizeof line, "%.0f s of game searched, %ld plays, %.1f s; leading play: %s%s", gameSeconds,
                  result.plays, seconds, describe(lead).c_str(),
                  result.found ? (", best payout so far " + std::to_string(int(bestPayout))).c_str() : "");
    return line;
}

}   // namespace

int segmentFramesFor(const LevelFacts& facts) {
    const SearchOptions defaults;
    const float frames = facts.roadSeconds * kFramesPerSecond;
    // At 60 frames a second, 35 s of road is 2100 frames and gives 36 per segment, 70 s gives 72,
    // and the cap of 108 holds from about 104 s.
    return std::clamp(int(std::lround(frames / 58)), defaults.segmentFrames, 3 * defaults.segmentFrames);
}

SearchResult search(int buildIndex, const LevelFacts& facts, const SearchOptions& o) {
    SearchResult result;
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    auto lastReport = started;

    const std::vector<Move> options = movesFor(facts, o);
    std::vector<Candidate> beam{{emptyPlan(facts, o), {}, 0}};
    const long tail = 180;   // after a win: let the ending's account settle
    // Below zero, so that a win paying nothing is still recorded.
    double bestPayout = -1;
    for (int depth = 0; !beam.empty(); ++depth) {
        // Plans at this depth hold depth moves, so this is where the next segment would start.
        // With the defaults, depth 249 starts at 40 + 249 * 36 = 9004, past the limit of 9000.
        if (kFirstTouchFrame + long(depth) * o.segmentFrames >= o.maxFrames) {
            if (!result.found) result.why = "no play ended within " + std::to_string(o.maxFrames / 60) + " s of game";
            break;
        }
        // Checked between depths, so a depth once begun is played out for the whole beam and may
        // overrun the budget.
        if (result.framesPlayed > o.framesBudget) {
            if (!result.found)
                result.why =
                    "the search used up its " + std::to_string(o.framesBudget / 1'000'000) + " million frames of play";
            break;
        }
        std::vector<Candidate> children;
        for (const Candidate& parent : beam) {
            for (const Move& m : options) {
                // A lifted finger is tried only where the group walked before; two lifts in a
                // row are one long stop, which a beam of walkers never needs.
                if (m.lifted && (parent.plan.moves.empty() || parent.plan.moves.back().lifted)) continue;
                Candidate child{parent.plan, {}, 0};
                child.plan.moves.push_back(m);
                PlanOutcome played = playPlan(buildIndex, child.plan, o.maxFrames, tail);
                ++result.plays;
                result.framesPlayed += played.frames;
                if (!played.error.empty()) {
                    result.why = "the game stopped: " + played.error;
                    return result;
                }
                const Sight& s = played.sight;
                if (o.goal == Goal::Win && s.won) {
                    // The payout is read before the move below, because s refers into played. On
                    // equal payouts the earlier win stays.
                    if (s.payout() > bestPayout) {
                        bestPayout = s.payout();
                        result.found = true;
                        result.outcome = std::move(played);
                    }
                    continue;
                }
                if (o.goal == Goal::Lose && s.lost) {
                    result.found = true;
                    result.outcome = std::move(played);
                    result.seconds = elapsed();
                    return result;   // the first loss found is the earliest
                }
                // An ended play has nothing left to extend, so the ending that was not wanted is
                // dropped here.
                if (s.won || s.lost) continue;
                child.sight = s;
                child.score = ranked(s, o.goal);
                children.push_back(std::move(child));
            }
        }
        // If no child is still in play the new beam is empty, which ends the loop.
        beam = nextBeam(std::move(children), o.beamWidth);
        if (o.progress && Clock::now() - lastReport > std::chrono::seconds(2)) {
            lastReport = Clock::now();
            o.progress(progressLine(double(depth + 1) * o.segmentFrames / 60, result, elapsed(), beam, bestPayout));
        }
    }
    result.seconds = elapsed();
    // A reason set inside the loop is kept; an empty one means the beam ran out.
    if (!result.found && result.why.empty())
        result.why = o.goal == Goal::Win ? "every play the search tried lost" : "no play the search tried lost";
    return result;
}

}   // namespace solver
