// tools/solver/level_run.cpp
#include "solver/level_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/behaviours.h"
#include "crowd/hazards.h"
#include "crowd/opponent_range.h"
#include "crowd/player_fight_system.h"
#include "crowd/the_crowd.h"
#include "endings/collectible.h"
#include "endings/ending_diamond.h"
#include "endings/moves_ui_manager.h"
#include "endings/the_ending_stair.h"
#include "endings/white_house.h"
#include "endings/win_lose_condition.h"
#include "meter/acadmic_grades.h"
#include "meter/collectable_item.h"
#include "meter/player_state.h"
#include "meter/runner_trigger_event.h"
#include "movement/calculate_crowd_position.h"
#include "movement/player_movement.h"
#include "movement/side_mover.h"
#include "movement/traverse_spline.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/services/input_builder.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/level_loader.h"

namespace solver {

using namespace platform;

// Plays one level inside the process and turns what happened into plain values. LevelRun starts an
// engine on fresh services, takes finger input ahead of each step(), and after the frame look()
// condenses the live game objects into a Sight that payout() and score() judge. Each accepted
// finger event is also recorded, which toScript() turns into JSON and playScript() can drive back
// through a new run. readLevelFacts() and mechanicsOf() start runs of their own and step without
// input until the level is on the road. Frame count, screen size and the played level are
// process-wide, so two runs must not be alive at once.
nlohmann::json toScript(const std::vector<FingerEvent>& events) {
    nlohmann::json out = nlohmann::json::array();
    // Indexed by the number of FingerEvent::Kind, so the order must stay that of the enum: Down 0,
    // Move 1, Up 2.
    const char* const names[] = {"down", "move", "up"};
    // Coordinates are rounded again as doubles, because a float such as 270.3 widens to a value
    // slightly off and would be written with a long tail of digits.
    for (const FingerEvent& e : events)
        out.push_back({{"frame", e.frame},
                       {"pointer", names[int(e.kind)]},
                       {"x", std::round(double(e.x) * 10) / 10},
                       {"y", std::round(double(e.y) * 10) / 10}});
    return out;
}

// 12 diamonds at multiplier 5 pay 60 on a meter level. A crowd level pays the count latched by
// look() in the winning frame, which is 0 until then.
int Sight::payout() const { return meterLevel ? diamonds * multiplier : leadersAtWin; }

// The terms are sized so that the outcome dominates: a loss starts at -1000000, a win at 100000,
// and the rest only orders plays that ended alike.
double Sight::score() const {
    // Among lost plays the one that got further ranks higher, and nothing else it collected
    // counts.
    if (lost) return -1e6 + forward;
    double s = won ? 1e5 + payout() : 0;
    s += leaders * 10.0 + meter;
    // Greens up to the goal are worth 4.5 each and those beyond it 0.5. With a goal of 5,
    // collecting 7 gives 4 * 5 + 0.5 * 7 = 23.5.
    if (greensGoal > 0) s += 4.0 * std::min(greens, greensGoal) + 0.5 * greens;
    // A level without a move budget leaves moves at -1 and gets no term, while a budget that has
    // run down to 0 passes the test and adds nothing.
    if (moves >= 0) s += 2.0 * moves;
    s += diamonds * 3.0;
    // A runner held at a wall falls behind the others of its frame.
    return s + forward * (meterLevel ? 1.0 : 0.001);
}

// Returns an empty string on success. It must run before levelCount(), buildLevels() or any
// LevelRun, since it puts the chosen folder into the environment and registers the behaviours the
// scenes are built from.
std::string prepareGame(const std::optional<std::filesystem::path>& assetDir) {
    if (assetDir) {
        // With an error code the file test reports a missing or unreadable path as false instead
        // of throwing, so the caller gets a message.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*assetDir / "scenes" / "build.json", ec))
            return assetDir->string() + ": no scenes/build.json in this assets folder";
        ::setenv("RUNNER_ASSETS", std::filesystem::absolute(*assetDir).c_str(), 1);
    }
    app::registerGameBehaviours();
    const std::filesystem::path build = platform::assetDir() / "scenes" / "build.json";
    SceneManager scenes;
    if (Result<void> r = scenes.readBuild(build); !r) return r.error();
    // Scene 0 is the loader, so a build needs at least two scenes to hold one level.
    if (scenes.sceneCount() < 2) return build.string() + ": no level scenes after the loader";
    return {};
}

// Reads the build list again on each call. An unreadable list counts as 0 levels.
int levelCount() { return int(buildLevels().size()); }

// The entry at position i has build index i + 1, because the loader at index 0 is left out.
// describeLevel() in main.cpp relies on this when it looks up a level by number.
std::vector<BuildLevel> buildLevels() {
    SceneManager scenes;
    std::vector<BuildLevel> levels;
    if (!scenes.readBuild(platform::assetDir() / "scenes" / "build.json")) return levels;
    for (int i = 1; i < scenes.sceneCount(); ++i) levels.push_back({i, scenes.scenePath(i)});
    return levels;
}

// The finger as the game samples it: what the run asked for before the frame.
struct LevelRun::Finger : InputSource {
    InputBuilder builder;
    // Ignores the frame number: whatever press(), moveTo() and lift() gave the builder since the
    // last frame is handed over as this frame's input.
    void sample(long, InputState& out) override { builder.finishFrame(out); }
};

// A failed start leaves its message in error_ and playedLevel untouched. step() then does nothing,
// so callers must check error() after constructing.
LevelRun::LevelRun(int buildIndex) {
    // The reset comes before anything else is set up, so that what an earlier run in this process
    // left behind does not carry into this one.
    Engine::resetForFreshRun(1);   // what a fresh `runner --headless` process starts from
    Screen::width = kScreenWidth;
    Screen::height = kScreenHeight;
    EngineServices services;
    services.store = ProgressStore::inMemory();   // a fresh data folder
    services.analytics = makeRecordingAnalytics();
    services.haptics = makeNullHaptics();
    services.audio = makeNullAudio();
    auto finger = std::make_unique<Finger>();
    // The engine takes ownership of the finger through the services. input_ is a borrowed pointer
    // kept so that the run can still feed the builder.
    input_ = finger.get();
    services.input = std::move(finger);
    engine_ = std::make_unique<Engine>(std::move(services));
    if (Result<void> r = engine_->start(platform::assetDir() / "scenes" / "build.json"); !r) {
        error_ = r.error();
        return;
    }
    shell::LevelLoader::playedLevel = buildIndex;
}

LevelRun::~LevelRun() {
    // The engine is destroyed first, while the class-wide state its objects may refer to still
    // stands. Only then is that state cleared for the next run.
    engine_.reset();
    Engine::resetClassWideState();
    shell::LevelLoader::playedLevel = 0;
}

// The count lives in Time and not in this object, so it describes the run only while the run is
// the live one.
long LevelRun::frame() const { return Time::frameCount; }

// Positions are kept to a tenth of a pixel, as the script stores them, so a replay is exact.
static Vec2 onScript(Vec2 p) { return {std::round(p.x * 10) / 10, std::round(p.y * 10) / 10}; }

// A press while the finger is already down is ignored, which keeps downs and ups alternating in
// the recorded events.
void LevelRun::press(Vec2 at) {
    if (down_) return;
    finger_ = onScript(at);
    down_ = true;
    input_->builder.pointerDown(finger_);
    // The event is stamped with the coming frame, the one that will sample it: a press made when
    // the count is 41 is recorded for frame 42.
    events_.push_back({Time::frameCount + 1, FingerEvent::Kind::Down, finger_.x, finger_.y});
}

// The comparison is made after rounding, so a move from 270.0 to 270.04 is no move at all and adds
// no event. Moves with the finger up are dropped too.
void LevelRun::moveTo(Vec2 at) {
    const Vec2 p = onScript(at);
    if (!down_ || p == finger_) return;
    finger_ = p;
    input_->builder.pointerMove(finger_);
    events_.push_back({Time::frameCount + 1, FingerEvent::Kind::Move, finger_.x, finger_.y});
}

// The finger comes up where it last was, and finger_ keeps that place for callers that read it
// afterwards.
void LevelRun::lift() {
    if (!down_) return;
    down_ = false;
    input_->builder.pointerUp(finger_);
    events_.push_back({Time::frameCount + 1, FingerEvent::Kind::Up, finger_.x, finger_.y});
}

// Once an error is set the game is not advanced again and the last good sight keeps being
// returned, so loops around step() have to watch error() as well as the result.
const Sight& LevelRun::step() {
    if (!error_.empty()) return sight_;
    engine_->frame(kFrameStep);
    if (!engine_->fatalError().empty()) {
        error_ = engine_->fatalError();
        return sight_;
    }
    look();
    return sight_;
}

// Builds a new Sight each frame, so a value whose source object is gone falls back to its default.
// Only leadersAtWin is carried over from the previous sight.
void LevelRun::look() {
    Sight s;
    if (shell::CoreLoopUi* loop = shell::CoreLoopUi::instance.get()) {
        s.won = loop->hasWon;
        s.lost = loop->hasLost;
    }
    if (movement::PlayerMovement* group = movement::PlayerMovement::instance.get()) {
        s.started = true;
        s.lateral = group->object().position().x;
        if (group->allCharacters) s.leaders = int(group->allCharacters->childCount());
        s.forward = group->object().position().z;
        // The drag speed is divided by the frame rate to get the travel per pixel in one frame: a
        // dragSpeed of 0.6 gives 0.01 units.
        s.unitsPerPixel = group->dragSpeed / kFramesPerSecond;
        if (movement::CalculateCrowdPosition* bounds = group->calculateCrowdPosition.get()) {
            // The bounds the outermost leaders leave; the road's own before the first frame.
            const float half = std::abs(bounds->roadWidth) - bounds->margin;
            // Bounds that are reversed, infinite or both exactly 0 have not been worked out yet.
            // Using them would pin the group to the centre or give it no limit, so the road's own
            // half width stands in.
            const bool known = bounds->xMin <= bounds->xMax && std::isfinite(bounds->xMin) &&
                               std::isfinite(bounds->xMax) && (bounds->xMin != 0 || bounds->xMax != 0);
            s.lateralMin = known ? bounds->xMin : -half;
            s.lateralMax = known ? bounds->xMax : half;
            s.roadHalfWidth = half;
        }
    } else if (meter::PlayerState* runner = meter::PlayerState::instance.get()) {
        s.meterLevel = true;
        s.meter = runner->toValue;
        if (auto* mover = World::current().findFirst<movement::SideMover>(); mover && mover->roadWidth > 0) {
            s.started = true;   // the mover has taken the road's width: its first frame has run
            // Across the road, right positive, whatever the mover's own axes are.
            if (const SceneObject* walker = mover->object().parent())
                s.lateral = glm::dot(mover->object().position() - walker->position(), walker->right());
            // The margin comes off each side: a road 6 wide with a margin of 0.5 lets the runner
            // go 2.5 either way.
            const float half = mover->roadWidth * 0.5f - mover->roadEdgeMargin;
            s.lateralMin = -half;
            s.lateralMax = half;
            s.roadHalfWidth = half;
            s.unitsPerPixel = mover->lateralSpeed;
        }
        // Whole spline points plus the fraction of the way to the next: point 7 at a quarter of
        // the way reads 7.25.
        if (movement::TraverseSpline* walk = runner->traverseSpline.get())
            s.forward = float(walk->currentSplinePoint) + walk->lerpPecent;
        // The counters are static and exist on every level, so the object is looked up only to
        // learn whether this level has a greens goal. Without it greensGoal stays 0 and score()
        // skips the term.
        if (auto* goal = World::current().findFirst<endings::WinLoseCondition>()) {
            s.greens = endings::WinLoseCondition::greensCollected;
            s.greensGoal = endings::WinLoseCondition::greensGoal;
            (void)goal;
        }
        if (endings::MovesUiManager* moves = endings::MovesUiManager::instance.get())
            s.moves = moves->returnTheAvailableMoves();
    }
    if (shell::DiamondRewardSystem* reward = shell::DiamondRewardSystem::instance.get()) {
        s.diamonds = reward->diamonds;
        s.multiplier = reward->multiplyer;
    }
    // A crowd level pays with the group that reached the White House: counted as the win comes.
    s.leadersAtWin = s.won && !sight_.won ? s.leaders : sight_.leadersAtWin;
    // Must stay last, since the win is detected by comparing the new sight with the old one. If 12
    // leaders are there when the win comes and 9 a moment later, leadersAtWin remains 12.
    sight_ = s;
}

ScriptOutcome playScript(int buildIndex, const std::string& scriptText, long maxFrames) {
    ScriptOutcome out;
    // Parsing is told not to throw, so broken text comes back as a discarded value and is reported
    // as an error.
    auto events = nlohmann::json::parse(scriptText, nullptr, false);
    if (events.is_discarded() || !events.is_array()) {
        out.error = "not a JSON list of input events";
        return out;
    }
    // The run is created before the script input is made, because the callback that finds a
    // widget's centre by path asks the live game's event system.
    LevelRun run(buildIndex);
    // The stored script drives the game through the scripted input, exactly as the runner reads it.
    auto made =
        makeScriptedInput(scriptText, [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
    if (!made) {
        out.error = made.error();
        return out;
    }
    // From here the script is the input, so press(), moveTo() and lift() have no place on this
    // run.
    Engine::current().setInput(std::move(made).value());
    // Stops at the first win or loss, at an engine error or at maxFrames. Running out of frames is
    // not an error: the sight then shows neither won nor lost.
    while (run.frame() < maxFrames && run.error().empty()) {
        const Sight& s = run.step();
        if (s.won || s.lost) break;
    }
    out.sight = run.sight();
    out.frames = run.frame();
    out.error = run.error();
    return out;
}

LevelFacts readLevelFacts(int buildIndex) {
    LevelRun run(buildIndex);
    LevelFacts facts;
    // Waits at most 120 frames, two seconds of game, for the level to come up. A level that never
    // does is reported just below.
    for (int i = 0; i < 120 && !run.sight().started && run.error().empty(); ++i) run.step();
    const Sight& s = run.sight();
    facts.error = run.error();
    if (facts.error.empty() && !s.started) facts.error = "neither a crowd group nor a meter runner came to the road";
    facts.kind = movement::PlayerMovement::instance ? LevelKind::Crowd : LevelKind::Meter;
    // Taken from the road's half width and not from the current lateral limits, which on a crowd
    // level shift with the outermost leaders.
    facts.lateralMin = -s.roadHalfWidth;
    facts.lateralMax = s.roadHalfWidth;
    facts.unitsPerPixel = s.unitsPerPixel;
    if (movement::PlayerMovement* group = movement::PlayerMovement::instance.get()) {
        // Distance to the house over walking speed: 120 units at 6 per second is 20 seconds.
        // Without a house or a speed roadSeconds stays 0.
        if (endings::WhiteHouse* house = endings::WhiteHouse::instance.get(); house && group->walkSpeed > 0)
            facts.roadSeconds = (house->object().position().z - group->object().position().z) / group->walkSpeed;
    } else if (meter::PlayerState* runner = meter::PlayerState::instance.get()) {
        const movement::TraverseSpline* walk = runner->traverseSpline.get();
        // The larger of the two speeds is used, because the walk may not have reached its running
        // speed this early.
        const float speed = std::max(runner->startingMoveSpeed, walk ? walk->traversalSpeed : 0);
        if (walk && !walk->NothingToTraverse() && speed > 0) {
            const auto& points = walk->road->splinePoints;
            float length = 0;
            // The road's length is the sum of straight distances between neighbouring spline
            // points.
            for (std::size_t i = 1; i < points.size(); ++i)
                length += glm::distance(points[i - 1].position, points[i].position);
            facts.roadSeconds = length / speed;
        }
    }
    return facts;
}

namespace {

// The pointers belong to the current world, so they are valid only while the run that loaded it is
// alive.
template <class T> std::vector<T*> all() {
    std::vector<T*> found;
    World::current().findAll(found, true);
    return found;
}

}   // namespace

// Steps a fresh run until the level is on the road, then counts the objects by type. A level with
// none of them gives an empty string.
std::string mechanicsOf(int buildIndex) {
    LevelRun run(buildIndex);
    for (int i = 0; i < 120 && !run.sight().started && run.error().empty(); ++i) run.step();
    std::vector<std::string> parts;
    // Kinds that do not occur are left out, so the result lists only what the level has.
    auto count = [&](std::size_t n, const char* what) {
        if (n > 0) parts.push_back(std::string(what) + " " + std::to_string(n));
    };
    const auto crowds = all<crowd::TheCrowd>();
    count(std::size_t(std::count_if(crowds.begin(), crowds.end(), [](auto* c) { return c->isFan; })), "fans");
    count(std::size_t(std::count_if(crowds.begin(), crowds.end(), [](auto* c) { return !c->isFan; })), "non-fans");
    count(all<crowd::KillerObstacle>().size(), "obstacles");
    count(all<crowd::OpponentRange>().size(), "rival groups");
    count(all<crowd::OpponentPodium>().size(), "podiums");
    const auto pickups = all<meter::CollectableItem>();
    count(std::size_t(std::count_if(pickups.begin(), pickups.end(), [](auto* p) { return p->positive; })),
          "good pickups");
    count(std::size_t(std::count_if(pickups.begin(), pickups.end(), [](auto* p) { return !p->positive; })),
          "bad pickups");
    count(all<meter::WaterTile>().size(), "water tiles");
    if (run.sight().meterLevel) {   // a crowd level's side walls are only its edges
        const auto boxes = all<BoxCollider>();
        count(std::size_t(
                  std::count_if(boxes.begin(), boxes.end(), [](auto* b) { return b->object().compareTag("walls"); })),
              "walls");
    }
    count(all<endings::Collectible>().size(), "greens");
    count(all<meter::RunnerTriggerEvent>().size(), "gates");
    if (!all<endings::MovesUiManager>().empty()) parts.push_back("move budget");
    if (!all<meter::AcadmicGrades>().empty()) parts.push_back("grades");
    int topStep = 0;
    // Each step carries its own multiplier. Only the highest is reported, so steps of 1 to 10 read
    // as "stair X1-X10".
    for (auto* step : all<endings::TheEndingStair>()) topStep = std::max(topStep, step->amount);
    if (topStep > 0) parts.push_back("stair X1-X" + std::to_string(topStep));
    count(all<endings::EndingDiamond>().size(), "diamonds");
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}   // namespace solver
