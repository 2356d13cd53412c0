// tests/levels/proofs_test.cpp - every level of the game's build list proved by its stored
// scripts, played as `runner --headless --level N --input SCRIPT` plays them: levelNN.win.json
// wins and levelNN.lose.json loses. The levels are read from the build list, so a level added
// there is proved with no change here, and one whose scripts are missing fails by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "solver/level_run.h"
#include "support/files.h"

namespace {

const std::filesystem::path kScripts = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels";
constexpr long kMostFrames = 60L * 150;   // no level of ours lasts two and a half minutes

std::string describe(const solver::ScriptOutcome& o) {
    const std::string when = " after " + std::to_string(o.frames / 60) + " s";
    if (!o.error.empty()) return "stopped the game: " + o.error;
    if (o.sight.won) return "won" + when;
    if (o.sight.lost) return "lost" + when;
    return "neither won nor lost" + when;
}

}   // namespace

TEST(LevelProofs, EveryLevelOfTheBuildIsWonByItsWinScriptAndLostByItsLoseScript) {
    const std::vector<solver::BuildLevel> levels = solver::buildLevels();
    ASSERT_FALSE(levels.empty()) << "the build list names no level";
    for (const solver::BuildLevel& level : levels) {
        const std::string who = "level " + std::to_string(level.index) + " (" + level.scene.filename().string() + ")";
        for (const bool wins : {true, false}) {
            const std::filesystem::path script = kScripts / (level.name() + (wins ? ".win.json" : ".lose.json"));
            if (!std::filesystem::exists(script)) {
                ADD_FAILURE() << who << ": no " << (wins ? "win" : "lose") << " script " << script.string();
                continue;
            }
            const solver::ScriptOutcome o = solver::playScript(level.index, readFile(script), kMostFrames);
            const bool proved = o.error.empty() && (wins ? o.sight.won : o.sight.lost);
            EXPECT_TRUE(proved) << who << ": " << script.filename().string() << " " << describe(o);
        }
    }
}
