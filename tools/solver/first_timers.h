// tools/solver/first_timers.h - a population of simulated first-time players: each a thumb drawn
// from a seeded model (reaction delay, aim noise, a top drag speed, glances at what the road shows
// ahead, misread items, lifts of the finger) that plays the level once, knowing nothing of it but
// what it sees. The share that wins is the level's difficulty figure. docs/solver.md has the model.
#pragma once
#include <cstdint>
#include <string>

#include "solver/level_run.h"
#include "solver/steering.h"

namespace solver {

// The population the solver reports and the difficulty bands of tests/levels are checked with.
constexpr int kDefaultPlayers = 200;
constexpr std::uint64_t kDefaultSeed = 1;

// One simulated player, drawn once from the seed and the player's number.
struct Thumb {
    float firstTouch = 0.8f;   // seconds from the level showing to the first touch
    float reaction = 0.3f;   // seconds from seeing something to the thumb moving for it
    float glance = 0.35f;   // seconds between looks at the road
    float lookAhead = 18;   // world units of road ahead the player weighs
    float aimNoise = 0.4f;   // world units: the spread of where the thumb stops against where it meant to
    float misread = 0.15f;   // chance an item of a look not yet seen is taken for its opposite
    float choiceNoise = 0.5f;   // how loosely the best-looking place is picked among the others
    float laziness = 0.15f;   // how much a long drag puts the player off, per world unit
    float liftsPerSecond = 0.04f;   // crowd levels: the finger comes up now and then ...
    float liftSeconds = 0.3f;   // ... for this long
    ThumbLimits limits;
};
Thumb drawThumb(std::uint64_t seed, int player);

struct Population {
    int players = 0, wins = 0;
    int lostEarly = 0;   // lost within the first ten seconds of play
    std::string error;
    double winShare() const { return players ? double(wins) / players : 0; }
};

// Plays `players` first-timers on the level; the same seed gives the same figure.
Population playFirstTimers(int buildIndex, const LevelFacts& facts, int players, std::uint64_t seed);

// One first-timer's play: whether it won, and when it ended (frames).
struct FirstPlay {
    bool won = false, lost = false;
    long frames = 0;
    std::string error;
};
FirstPlay playFirstTimer(int buildIndex, const LevelFacts& facts, const Thumb& thumb, std::uint64_t seed);

}   // namespace solver
