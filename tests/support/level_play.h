// tests/support/level_play.h - a level reached through the loader, as a returning player meets it,
// driven by an input script: the one way the tests open a level.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "shell/core_loop_ui.h"
#include "shell/level_loader.h"
#include "shell/progress_keys.h"
#include "support/files.h"
#include "support/test_engine.h"

inline const std::filesystem::path kSourceDir = RUNNER_SOURCE_DIR;
inline const std::filesystem::path kLevelScripts = kSourceDir / "tests/levels";
inline const std::filesystem::path kGameBuild = kSourceDir / "assets/scenes/build.json";
inline const std::filesystem::path kCrowdBuild = kLevelScripts / "crowd_build.json";   // levels 1, 3, 5

// How the player meets the level: what the store holds when the game starts, and who plays.
//     LevelPlay play(LevelStart(2).script(readFile(kLevelScripts / "level03.win.json")).build(kCrowdBuild));
struct LevelStart {
    int buildIndex;   // the scene that comes next, in `buildFile`
    // The input script's text; empty: the test drives the input itself, through TestEngine::input.
    std::string scriptText;
    int levelNumber = 0;   // the level number the player has reached (0: the build index)
    std::filesystem::path buildFile = kGameBuild;
    std::optional<int> diamonds;   // the wallet, when the store holds one
    // The loader's count of levels, for a build file of a few levels that stands for the game
    // (0: as its scene says).
    int totalLevels = 0;
    std::function<void()> beforeStart;   // once the engine is made: class-wide switches, say
    // Stands between the script and the game (a test that takes the finger over part-way).
    std::function<std::unique_ptr<platform::InputSource>(std::unique_ptr<platform::InputSource>)> wrapInput;

    explicit LevelStart(int index) : buildIndex(index) {}
    LevelStart& script(std::string text) { return scriptText = std::move(text), *this; }
    LevelStart& level(int number) { return levelNumber = number, *this; }
    LevelStart& build(std::filesystem::path file) { return buildFile = std::move(file), *this; }
    LevelStart& wallet(int count) { return diamonds = count, *this; }
    LevelStart& levels(int count) { return totalLevels = count, *this; }
    LevelStart& before(std::function<void()> call) { return beforeStart = std::move(call), *this; }
    LevelStart& inputThrough(decltype(wrapInput) wrap) { return wrapInput = std::move(wrap), *this; }
};

struct LevelPlay : TestEngine {
    platform::InputSource* scriptedInput = nullptr;   // what plays the script (wrapped, when asked)

    explicit LevelPlay(const LevelStart& s) {
        using namespace shell;
        const int number = s.levelNumber > 0 ? s.levelNumber : s.buildIndex;
        store->setInt(keys::kStart, 1);
        store->setInt(keys::kCurrentLevel, number);
        store->setInt(keys::kNextLevel, number + 1);
        store->setInt(keys::kSceneIndex, s.buildIndex);
        if (s.diamonds) store->setInt(keys::kDiamonds, *s.diamonds);
        if (!s.scriptText.empty()) {
            auto made = platform::makeScriptedInput(
                s.scriptText, [](std::string_view path) { return platform::ui::EventSystem::widgetCentre(path); });
            if (!made) throw std::runtime_error(made.error());
            std::unique_ptr<platform::InputSource> source = std::move(made).value();
            if (s.wrapInput) source = s.wrapInput(std::move(source));
            scriptedInput = source.get();
            engine->setInput(std::move(source));
            input = nullptr;
        }
        if (s.beforeStart) s.beforeStart();
        start(s.buildFile);
        if (s.totalLevels > 0) LevelLoader::instance->totalLevels = s.totalLevels;
    }
    // `buildIndex` of `buildFile` comes next, shown as level `levelNumber`, played by `script`.
    LevelPlay(int buildIndex, const std::string& script, int levelNumber = 0,
              const std::filesystem::path& buildFile = kGameBuild)
        : LevelPlay(LevelStart(buildIndex).script(script).level(levelNumber).build(buildFile)) {}

    bool won() const { return shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->WinPanel->activeSelf(); }
    bool lost() const { return shell::CoreLoopUi::instance && shell::CoreLoopUi::instance->deathPanel->activeSelf(); }
    // Plays until the level is won or lost, at most `seconds` of game time; whether it ended.
    bool playToTheEnd(float seconds = 90) {
        return runUntil([&] { return won() || lost(); }, seconds);
    }
    // Plays until the level's own scene is the active one.
    bool reachTheLevel(int buildIndex, float seconds = 3) {
        return runUntil([&] { return activeBuildIndex() == buildIndex; }, seconds);
    }
};
