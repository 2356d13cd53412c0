// Every level of the game's own build played by a restless finger: drags of every length across
// the whole screen, the panels' buttons and the start control pressed whenever they show, and the
// skip key at odd moments (mid-fight, mid-stair, during a payout). Whatever the order, no level may
// fault or log an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/trace.h"
#include "platform/scene/scene_file.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "shell/leveling_system.h"
#include "shell/progress_keys.h"
#include "support/level_play.h"

using namespace platform;
namespace keys = shell::keys;

namespace {

std::string restlessFinger(unsigned seed, int frames) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* const buttons[] = {"LevelUi/StartControl", "commonLevel/WinPanel/NextButton",
                                   "commonLevel/DeathPanel/RetryButton"};
    nlohmann::json events = nlohmann::json::array();
    for (int frame = whole(5, 40); frame < frames; frame += whole(1, 50)) {
        const float roll = uniform(0, 1);
        if (roll < 0.25f) {
            events.push_back({{"frame", frame}, {"click", buttons[whole(0, 2)]}});
        } else if (roll < 0.28f) {
            events.push_back({{"frame", frame}, {"key", "N"}});
        } else {
            float x = uniform(0, 540);
            const float y = uniform(0, 960);
            events.push_back({{"frame", frame}, {"pointer", "down"}, {"x", x}, {"y", y}});
            for (int held = whole(1, 120); held > 0; --held) {
                x = std::clamp(x + uniform(-30, 30), 0.0f, 540.0f);
                events.push_back({{"frame", ++frame}, {"pointer", "move"}, {"x", x}, {"y", y}});
            }
            events.push_back({{"frame", ++frame}, {"pointer", "up"}, {"x", x}, {"y", y}});
        }
    }
    return events.dump();
}

}   // namespace

TEST(RandomPlay, NoLevelFaultsWhateverTheFingerDoes) {
    constexpr int kFrames = 2400;   // 40 s of play: long enough to finish, lose or skip most levels
    const int levels =
        static_cast<int>(nlohmann::json::parse(std::ifstream(assetDir() / "scenes/build.json"))["scenes"].size() - 1);
    for (int level = 1; level <= levels; ++level) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
            std::vector<std::string> errors;
            trace::setSink([&](std::string_view kind, nlohmann::json details) {
                if (kind == "log" && details.value("level", "") == "error")
                    errors.push_back(details.value("message", ""));
            });
            {
                LevelPlay t(LevelStart(level)
                                .script(restlessFinger(seed * 100 + level, kFrames))
                                .build(assetDir() / "scenes/build.json")
                                .before([] { shell::LevelingSystem::developmentKeys = true; }));
                EXPECT_NO_THROW(t.frames(kFrames));
            }
            trace::setSink(nullptr);
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}
