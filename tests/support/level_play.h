// tests/support/level_play.h - a level reached through the loader, as a returning player meets it,
// driven by an input script: the one way the tests open a level.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "shell/core_loop_ui.h"
#include "shell/progress_keys.h"
#include "support/files.h"
#include "support/test_engine.h"

inline const std::filesystem::path kSourceDir = RUNNER_SOURCE_DIR;
inline const std::filesystem::path kLevelScripts = kSourceDir / "tests/levels";
inline const std::filesystem::path kGameBuild = kSourceDir / "assets/scenes/build.json";

struct LevelPlay : TestEngine {
    // `buildIndex` of `buildFile` comes next, shown as level `levelNumber`; `script` is the input
    // script's text (readFile(kLevelScripts / "level01.win.json")).
    LevelPlay(int buildIndex, const std::string& script, int levelNumber = 0,
              const std::filesystem::path& buildFile = kGameBuild) {
        using namespace shell;
        const int number = levelNumber > 0 ? levelNumber : buildIndex;
        store->setInt(keys::kStart, 1);
        store->setInt(keys::kCurrentLevel, number);
        store->setInt(keys::kNextLevel, number + 1);
        store->setInt(keys::kSceneIndex, buildIndex);
        auto made = platform::makeScriptedInput(
            script, [](std::string_view path) { return platform::ui::EventSystem::widgetCentre(path); });
        if (!made) throw std::runtime_error(made.error());
        engine->setInput(std::move(made).value());
        input = nullptr;
        start(buildFile);
    }
    bool won() const { return shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->WinPanel->activeSelf(); }
    bool lost() const { return shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->deathPanel->activeSelf(); }
    // Plays until the level is won or lost, at most `seconds` of game time; whether it ended.
    bool playToTheEnd(float seconds = 90) {
        return runUntil([&] { return won() || lost(); }, seconds);
    }
};
