// tests/levels/golden_test.cpp - every level script plays as stored: the same trace and the same
// scenes as when tests/levels/golden.txt was written. A change that plays differently on purpose
// regenerates the file with scripts/update-golden; the same check runs in the clang and the page
// builds (.ci/run), so a build that plays another game fails there.
#include <gtest/gtest.h>

#include "golden.h"

namespace {

const std::filesystem::path kLevels = std::filesystem::path(RUNNER_SOURCE_DIR) / "tests/levels";

TEST(Golden, EveryLevelScriptPlaysAsStored) {
    std::vector<golden::Play> plays;
    for (const auto& script : golden::levelScripts(kLevels)) plays.push_back(golden::play(script));
    ASSERT_FALSE(plays.empty());
    for (const std::string& difference : golden::compare(kLevels / "golden.txt", plays))
        ADD_FAILURE() << difference << " (scripts/update-golden regenerates tests/levels/golden.txt)";
}

// The same script played twice in one process gives the same hashes: a play starts from nothing
// that an earlier one left.
TEST(Golden, APlayDependsOnNothingBeforeIt) {
    const auto first = golden::play(kLevels / "level02.win.json");
    golden::play(kLevels / "level01.win.json");
    EXPECT_EQ(golden::play(kLevels / "level02.win.json").line(), first.line());
    EXPECT_GE(first.scenes.size(), 3u);
    EXPECT_GT(first.events, 10u);
}

}   // namespace
