// tools/solver/level_run.h - one play of one level, in process: a fresh game world on the same
// services, seed, screen and frame step as `runner --headless --level N`, driven by a finger
// whose every event is kept, so that the play can be written out as an input script.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/services/input.h"

namespace platform {
class Engine;
}

namespace solver {

using platform::Vec2;

// The reference screen and the headless frame step: the scripts are written for these.
constexpr int kScreenWidth = 540, kScreenHeight = 960;
constexpr float kFrameStep = 1.0f / 60;
constexpr int kFramesPerSecond = 60;
constexpr float kThumbRestY = 700;   // where a thumb rests on the reference screen

enum class LevelKind { Crowd, Meter };

// One input event of a script, in the input-script format's terms.
struct FingerEvent {
    long frame;
    enum class Kind { Down, Move, Up } kind;
    float x, y;
};
nlohmann::json toScript(const std::vector<FingerEvent>& events);

// What the solver and the simulated players see of the game after a frame.
struct Sight {
    bool started = false;   // the level scene is loaded and its runner or group exists
    bool won = false, lost = false;
    bool meterLevel = false;
    float lateral = 0;   // the runner's or the group's sideways place, world units from the centre
    float lateralMin = 0, lateralMax = 0;   // how far it can go either way now
    float roadHalfWidth = 0;   // the reach of the runner, or of the group's centre, either way
    float unitsPerPixel = 0;   // sideways world units per pixel of finger travel, from the scene
    float forward = 0;   // how far along the level (world z of the group, or spline points walked)
    int leaders = 0;   // crowd: player leaders alive
    int leadersAtWin = 0;   // crowd: player leaders in the frame the level was won
    float meter = 0;   // meter levels: the meter
    int greens = 0, greensGoal = 0;   // the greens goal, when the level has one
    int moves = -1;   // the move budget left, when the level has one
    int diamonds = 0, multiplier = 0;   // the ending's account
    // What the win pays: a meter level's diamonds times the multiplier, a crowd level's leaders
    // that reached the White House.
    int payout() const;
    // A ranking of plays at the same frame: losing is worst, then more of what wins.
    double score() const;
};

// The level's kind and lanes, read from its scene (a first play of a few frames).
struct LevelFacts {
    LevelKind kind = LevelKind::Crowd;
    float lateralMin = 0, lateralMax = 0;
    float unitsPerPixel = 0;
    float roadSeconds = 0;   // how long the walk or the run along the whole road takes, at full speed
    std::string error;   // the level could not be played (its scene failed to load)
};

// The process-wide set-up every play needs: the game's behaviours registered and the assets chosen.
// Returns an error naming what is missing (a level index out of range, an unreadable build list).
std::string prepareGame(const std::optional<std::filesystem::path>& assetDir);
// Build indices of the levels in the build list (1 .. count-1); 0 when it cannot be read.
int levelCount();
// The levels of the build list: build index and scene file, whose stem ("level07") names the
// level's scripts and its entries in tests/levels.
struct BuildLevel {
    int index = 0;
    std::filesystem::path scene;
    std::string name() const { return scene.stem().string(); }
};
std::vector<BuildLevel> buildLevels();

class LevelRun {
public:
    explicit LevelRun(int buildIndex);
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    // The finger for the coming frame: set before step(). Positions are window pixels.
    void press(Vec2 at);
    void moveTo(Vec2 at);
    void lift();
    bool fingerDown() const { return down_; }
    Vec2 finger() const { return finger_; }

    // One frame of the game; returns what it shows afterwards.
    const Sight& step();
    const Sight& sight() const { return sight_; }
    long frame() const;
    const std::string& error() const { return error_; }   // the engine stopped (a scene failed)
    const std::vector<FingerEvent>& events() const { return events_; }

private:
    struct Finger;
    void look();
    std::unique_ptr<platform::Engine> engine_;
    Finger* input_ = nullptr;
    std::vector<FingerEvent> events_;
    bool down_ = false;
    Vec2 finger_{kScreenWidth * 0.5f, kThumbRestY};
    Sight sight_;
    std::string error_;
};

// Plays a stored script (the input-script format) and returns the last sight: how it ended.
struct ScriptOutcome {
    Sight sight;
    long frames = 0;
    std::string error;   // the script could not be read, or the game stopped
};
ScriptOutcome playScript(int buildIndex, const std::string& scriptText, long maxFrames);

// The facts of a level, from a short play with no input.
LevelFacts readLevelFacts(int buildIndex);

// What the level is made of, for the level table: "fans 10, non-fans 2, obstacles 3, rival groups 1".
std::string mechanicsOf(int buildIndex);

}   // namespace solver
