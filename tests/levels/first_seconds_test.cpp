// tests/levels/first_seconds_test.cpp - a first-timer's first ten seconds of every level: the finger
// goes down once and stays down, wandering a little sideways the way a loose thumb does (a few
// thumbs, each from a fixed seed). Nobody loses a level in that time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/time.h"
#include "platform/scene/scene_file.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "shell/core_loop_ui.h"
#include "shell/progress_keys.h"
#include "support/level_play.h"

using namespace platform;
namespace keys = shell::keys;

namespace {

constexpr int kTenSeconds = 600;

// Down at the reference screen's lower middle (where a thumb rests), then every frame a small step
// sideways, pulled back toward the place this thumb leans to, never more than 80 px from the start.
std::string looseThumb(unsigned seed) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float rest = 270, y = 700;
    const float lean = rest + uniform(-50, 50);
    float x = rest;
    nlohmann::json events = nlohmann::json::array();
    events.push_back({{"frame", 30}, {"pointer", "down"}, {"x", x}, {"y", y}});
    for (int frame = 31; frame <= kTenSeconds; ++frame) {
        x = std::clamp(x + uniform(-4, 4) + (lean - x) * 0.03f, rest - 80, rest + 80);
        events.push_back({{"frame", frame}, {"pointer", "move"}, {"x", x}, {"y", y}});
    }
    return events.dump();
}

}   // namespace

TEST(FirstSeconds, ALooseThumbLosesNoLevelInItsFirstTenSeconds) {
    const int levels =
        static_cast<int>(nlohmann::json::parse(std::ifstream(assetDir() / "scenes/build.json"))["scenes"].size() - 1);
    ASSERT_GE(levels, 30);
    for (int level = 1; level <= levels; ++level) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + ", thumb " + std::to_string(seed));
            LevelPlay t(level, looseThumb(seed * 7 + level), 0, assetDir() / "scenes/build.json");
            bool lost = false;
            for (int frame = 0; frame < kTenSeconds && !lost; ++frame) {
                t.frame();
                lost = shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->hasLost;
            }
            EXPECT_FALSE(lost) << "lost at frame " << Time::frameCount;
            EXPECT_EQ(t.activeBuildIndex(), level);
        }
    }
}
