// tests/levels/difficulty_test.cpp - every level's difficulty stays in its band: the share of the
// solver's simulated first-timers who win (the figure `solver --level N` prints last, same seed,
// same population) lies within the level's [low, high] in tests/levels/difficulty.json. The levels
// come from the build list and are dealt over a few shards that ctest runs side by side; a build
// with checks on (Debug, the sanitizers) plays a bounded sample of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "solver/first_timers.h"
#include "solver/level_run.h"
#include "support/files.h"

namespace {

const std::filesystem::path kBands = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels/difficulty.json";
constexpr int kShards = 4;

#ifdef NDEBUG
bool sampled(int) { return true; }
#else
bool sampled(int buildIndex) { return buildIndex % 10 == 1; }   // levels 1, 11, 21, ...
#endif

std::string figure(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", share);
    return text;
}

}   // namespace

class LevelDifficulty : public ::testing::TestWithParam<int> {};

TEST_P(LevelDifficulty, TheFirstTimersWinShareLiesInTheLevelsBand) {
    const nlohmann::json bands = nlohmann::json::parse(readFile(kBands));
    for (const solver::BuildLevel& level : solver::buildLevels()) {
        if (level.index % kShards != GetParam() || !sampled(level.index)) continue;
        const std::string who = "level " + std::to_string(level.index) + " (" + level.scene.filename().string() + ")";
        const auto band = bands.find(level.name());
        if (band == bands.end() || !band->is_array() || band->size() != 2) {
            ADD_FAILURE() << who << ": no band [low, high] under \"" << level.name() << "\" in " << kBands.string();
            continue;
        }
        const double low = (*band)[0].get<double>(), high = (*band)[1].get<double>();
        const solver::LevelFacts facts = solver::readLevelFacts(level.index);
        ASSERT_TRUE(facts.error.empty()) << who << ": " << facts.error;
        const solver::Population p =
            solver::playFirstTimers(level.index, facts, solver::kDefaultPlayers, solver::kDefaultSeed);
        ASSERT_TRUE(p.error.empty()) << who << ": " << p.error;
        EXPECT_TRUE(p.winShare() >= low && p.winShare() <= high)
            << who << ": " << p.wins << " of " << p.players << " first-timers win (" << figure(p.winShare())
            << "), outside its band [" << figure(low) << ", " << figure(high) << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, LevelDifficulty, ::testing::Range(0, kShards));

// A band for a level the build no longer has is a leftover, and one a typo away from checking nothing.
TEST(DifficultyBands, EveryBandNamesALevelOfTheBuild) {
    const nlohmann::json bands = nlohmann::json::parse(readFile(kBands));
    std::set<std::string> names;
    for (const solver::BuildLevel& level : solver::buildLevels()) names.insert(level.name());
    for (const auto& [name, band] : bands.items())
        EXPECT_TRUE(names.count(name)) << "\"" << name << "\" in " << kBands.string()
                                       << " names no level of the build list";
}
