// tests/services/data_dir_test.cpp - where the player's files go.
#include <gtest/gtest.h>

#include "platform/services/data_dir.h"
#include "services/services_support.h"

namespace {

// Checks how the data folder is chosen from the environment: an absolute XDG_DATA_HOME wins, while
// an unset, empty or relative one falls back to .local/share under HOME. HOME points into a
// scratch folder, so the directories the call creates stay out of the real home.
TEST(DataDir, FollowsXdgDataHomeOnlyWhenItIsAnAbsolutePath) {
    ScratchDir dir;
    ScopedEnv home("HOME", (dir / "home").c_str());
    struct Case {
        std::optional<std::string> xdg;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {(dir / "xdg").string(), dir / "xdg/runner"},
        {std::nullopt, dir / "home/.local/share/runner"},
        {"", dir / "home/.local/share/runner"},
        {"relative/data", dir / "home/.local/share/runner"},   // the base directory rules ignore it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        EXPECT_EQ(platform::userDataDir(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));   // made, ready for the store
    }
}

}   // namespace
