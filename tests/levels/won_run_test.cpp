// tests/levels/won_run_test.cpp - a won run is finished: whatever the runner's victory turn touches
// after the win (further steps, their diamonds), the reward is what the run earned up to the win.
// Every meter level of the game's build order is played, so levels added later are covered too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "endings/the_ending_stair.h"
#include "meter/player_state.h"
#include "platform/core/json_input.h"
#include "platform/scene/world.h"
#include "shell/core_loop_ui.h"
#include "shell/diamond_reward_system.h"
#include "shell/progress_keys.h"
#include "support/level_play.h"

using namespace platform;
namespace keys = shell::keys;

namespace {

const std::filesystem::path kSource = RUNNER_SOURCE_DIR;
const std::filesystem::path kBuild = kSource / "assets/scenes/build.json";

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string scriptName(int level, const char* kind) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.%s.json", level, kind);
    return name;
}

// The level script's input until the test takes over the finger: then one finger goes down at
// the middle of the screen, moves a little the other way (a step of any size from there is not
// held at the road's edge), then `by` pixels sideways in one frame, and stays there.
class TakenOverInput : public InputSource {
public:
    explicit TakenOverInput(std::unique_ptr<InputSource> script) : script_(std::move(script)) {}
    void takeOver(long fromFrame, float by) {
        from_ = fromFrame;
        by_ = by;
    }
    void sample(long frame, InputState& out) override {
        script_->sample(frame, out);
        if (from_ < 0 || frame < from_) return;
        out = InputState{};
        out.pointerPressed = frame == from_;
        out.pointerHeld = true;
        const float leadIn = by_ > 0 ? -40.0f : 40.0f;
        out.pointer = {270 + (frame == from_ + 1 ? leadIn : frame > from_ + 1 ? by_ : 0), 700};
    }

private:
    std::unique_ptr<InputSource> script_;
    long from_ = -1;
    float by_ = 0;
};

// A player whose next level is build index `level` of the game's own build order, with its win script.
struct StairPlay : LevelPlay {
    TakenOverInput* finger = nullptr;
    explicit StairPlay(int level, const std::string& script = {})
        : LevelPlay(LevelStart(level)
                        .script(script.empty() ? "[]" : script)
                        .build(kBuild)
                        .wallet(100)
                        .inputThrough([](std::unique_ptr<InputSource> scripted) -> std::unique_ptr<InputSource> {
                            return std::make_unique<TakenOverInput>(std::move(scripted));
                        })) {
        finger = static_cast<TakenOverInput*>(scriptedInput);
        EXPECT_TRUE(reachTheLevel(level));
        frame();
    }
    std::vector<endings::TheEndingStair*> steps() const {
        std::vector<endings::TheEndingStair*> all;
        World::current().findAll(all);
        return all;
    }
    shell::CoreLoopUi& loop() const { return *shell::CoreLoopUi::instance; }
    shell::DiamondRewardSystem& reward() const { return *shell::DiamondRewardSystem::instance; }
};

// Whether a scene (or a prefab it places) has stair steps: read from the files, so that the list
// is there when the tests are listed.
bool hasStair(const std::filesystem::path& scene) {
    std::string error;
    auto json = readJsonFile(scene.string(), error);
    if (!json) return false;
    bool found = false;
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& j) {
        if (found) return;
        if (j.is_object()) {
            if (j.contains("type") && j["type"] == "TheEndingStair") found = true;
            if (j.contains("prefab") && j["prefab"].is_string() &&
                readFile(kSource / "assets/prefabs" / (j["prefab"].get<std::string>() + ".json"))
                        .find("\"TheEndingStair\"") != std::string::npos)
                found = true;
            for (const auto& [key, value] : j.items()) visit(value);
        } else if (j.is_array()) {
            for (const auto& value : j) visit(value);
        }
    };
    visit(*json);
    return found;
}

// The meter levels of the game's build order: the build indices whose scene has a stair.
std::vector<int> meterLevels() {
    std::string error;
    auto build = readJsonFile(kBuild.string(), error);
    std::vector<int> found;
    if (!build || !build->contains("scenes")) return found;
    const auto& scenes = (*build)["scenes"];
    for (int level = 1; level < int(scenes.size()); ++level)
        if (hasStair(kBuild.parent_path() / scenes[level].get<std::string>())) found.push_back(level);
    return found;
}

TEST(WonRun, TheBuildHasMeterLevelsWithWinScripts) {
    const std::vector<int> levels = meterLevels();
    EXPECT_GE(levels.size(), 3u);
    for (int level : levels) {
        EXPECT_TRUE(std::filesystem::exists(kSource / "tests/levels" / scriptName(level, "win")))
            << "meter level " << level << " has no " << scriptName(level, "win");
        StairPlay probe(level);   // the files said so: the level has steps
        EXPECT_FALSE(probe.steps().empty()) << "meter level " << level;
    }
}

// How a run ends: the meter held at a zone's threshold from the first step on (the zone wins), the
// finger holding the runner off the centre of the stair, or flicking it off the stair's edge once a
// given step is reached.
struct Ending {
    std::string name;
    float meter;   // from the first step on
    int flickAtStep;   // the step whose reaching starts the finger's move (0: the first step)
    float by;   // pixels sideways; 0 leaves the script's finger alone
};

class WonRunOnEveryStair : public testing::TestWithParam<int> {};

// Every zone wins once (held at the middle, left or right of the stair in turn), and the runner is
// flicked off each edge at every step.
TEST_P(WonRunOnEveryStair, NothingAfterTheWinChangesTheReward) {
    const int level = GetParam();
    {
        const std::string script = readFile(kSource / "tests/levels" / scriptName(level, "win"));
        ASSERT_FALSE(script.empty()) << "no " << scriptName(level, "win");
        std::vector<Ending> endings;
        {
            StairPlay probe(level);
            std::vector<endings::EndOfStair*> zones;
            World::current().findAll(zones);
            const float offsets[] = {0, -100, 100};
            for (std::size_t i = 0; i < zones.size(); ++i) {
                const float by = offsets[i % 3];
                endings.push_back(
                    {"meter " + std::to_string(int(zones[i]->amount)) + " held " + std::to_string(int(by)) + " px",
                     zones[i]->amount, 0, by});
            }
            for (auto* s : probe.steps())
                for (float by : {-400.0f, 400.0f})
                    endings.push_back({"flicked " + std::to_string(int(by)) + " px at X" + std::to_string(s->amount),
                                       100, s->amount, by});
        }
        for (const Ending& e : endings) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + e.name);
            StairPlay p(level, script);
            const auto reached = [&] {
                std::vector<endings::TheEndingStair*> out;
                for (auto* s : p.steps())
                    if (s->hasActivated) out.push_back(s);
                return out;
            };
            // The step reached last, as the steps themselves tell it, frame by frame.
            std::vector<endings::TheEndingStair*> before;
            int lastReached = 0;
            bool tookOver = false;
            ASSERT_TRUE(p.runUntil(
                [&] {
                    const auto now = reached();
                    for (auto* s : now)
                        if (std::find(before.begin(), before.end(), s) == before.end()) lastReached = s->amount;
                    before = now;
                    if (now.empty()) return p.loop().hasWon || p.loop().hasLost;
                    meter::PlayerState::instance->toValue = e.meter;
                    if (!tookOver && e.by != 0 && (e.flickAtStep == 0 || lastReached == e.flickAtStep)) {
                        tookOver = true;
                        p.finger->takeOver(Time::frameCount + 1, e.by);
                    }
                    return p.loop().hasWon || p.loop().hasLost;
                },
                40));
            ASSERT_TRUE(p.loop().hasWon);
            const auto reachedAtWin = reached();
            const int diamondsAtWin = p.reward().diamonds;
            EXPECT_EQ(p.reward().multiplyer, lastReached);
            if (e.flickAtStep > 0) {
                EXPECT_GT(std::abs(meter::PlayerState::instance->object().localPosition().x), 3.5f);   // off the stair
                EXPECT_EQ(lastReached, e.flickAtStep) << "the runner climbed on, off the stair";
            }
            // The victory turn and the win panel: the run is over, whatever the turn touches.
            p.runFor(2.5f);
            ASSERT_EQ(p.activeBuildIndex(), level);
            EXPECT_EQ(reached(), reachedAtWin);
            EXPECT_EQ(p.reward().diamonds, diamondsAtWin);
            EXPECT_EQ(p.reward().multiplyer, lastReached);
            // NEXT (the script's, or ours) pays exactly what the run earned up to the win.
            if (!p.loop().hasRestarted) p.loop().restartTheLevel(true);
            ASSERT_TRUE(p.runUntil([&] { return p.activeBuildIndex() != level; }, 12));
            EXPECT_EQ(p.key(keys::kDiamonds), 100 + lastReached * diamondsAtWin);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MeterLevels, WonRunOnEveryStair, testing::ValuesIn(meterLevels()),
                         [](const testing::TestParamInfo<int>& info) {
                             return scriptName(info.param, "x").substr(0, 7);
                         });

}   // namespace
