// tools/solver/search.h - the search for a winning (or a losing) script: a beam of plans, each a
// list of short segments that steer toward one of a few places across the road (or, on a crowd
// level, lift the finger), scored by replaying the plan from the start of the level. The game is
// deterministic, so a replay is a checkpoint.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "solver/level_run.h"
#include "solver/steering.h"

namespace solver {

constexpr long kFirstTouchFrame = 40;   // the level is loaded and waits for its first touch

// One segment of a plan: where across the road the thumb steers, or a lifted finger.
struct Move {
    int lane = 0;   // index into the plan's lanes
    bool lifted = false;
};

struct Plan {
    std::vector<float> lanes;   // sideways targets, world units
    int segmentFrames = 30;
    std::vector<Move> moves;
};

// Plays `plan` from a fresh start until its moves are used up, the level ends, or `maxFrames`;
// `tailFrames` more frames on the last move after a win settle the payout.
struct PlanOutcome {
    Sight sight;
    long frames = 0;
    std::vector<FingerEvent> events;
    std::string error;
};
PlanOutcome playPlan(int buildIndex, const Plan& plan, long maxFrames, long tailFrames = 0,
                     const ThumbLimits& thumb = {});

enum class Goal { Win, Lose };

struct SearchOptions {
    Goal goal = Goal::Win;
    int beamWidth = 8;
    int lanes = 7;
    int segmentFrames = 36;
    long maxFrames = 60L * 150;   // two and a half minutes of game
    // Frames of play the search may spend (about 40 s on one core for the default), counted rather
    // than timed so that a loaded machine finds the same scripts; the best found so far is kept.
    long framesBudget = 6'000'000;
    std::function<void(const std::string&)> progress;   // a line now and then on a long search
};

struct SearchResult {
    bool found = false;
    PlanOutcome outcome;   // the script and how it ended
    long plays = 0;   // plays of the game the search made
    long framesPlayed = 0;
    double seconds = 0;
    std::string why;   // when nothing was found
};

// Segments long enough that a long level costs no more to search than a 35-second one: the replays
// grow with the square of the number of segments.
int segmentFramesFor(const LevelFacts& facts);

SearchResult search(int buildIndex, const LevelFacts& facts, const SearchOptions& options);

}   // namespace solver
