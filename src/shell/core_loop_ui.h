// src/shell/core_loop_ui.h - the two ends of a level (win, loss), their panels, and the restart.
#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/fields.h"

namespace shell {

class CoreLoopUi : public platform::Behaviour {
public:
    static inline platform::ClassSlot<CoreLoopUi> instance;

    platform::Ref<platform::SceneObject> startingPanel;
    platform::Ref<platform::SceneObject> commonLevel;
    platform::Ref<platform::SceneObject> WinPanel;
    platform::Ref<platform::SceneObject> deathPanel;
    platform::Ref<platform::SceneObject> hudCanvas;
    bool hasWon = false;
    bool hasLost = false;
    bool hasRestarted = false;   // one restart per level: a second press neither pays nor reloads
    bool hasAdvanced = false;   // the win has moved the progress on (its sequence, or a quit)
    bool hasPaid = false;   // the reward is paid or flying (NEXT, or a quit)
    template <class V> void fields(V& v) {
        v("startingPanel", startingPanel);
        v("commonLevel", commonLevel);
        v("WinPanel", WinPanel);
        v("deathPanel", deathPanel);
        v("hudCanvas", hudCanvas);
    }
    template <class V> static void operations(V& v) {
        v("restartTheLevel", &CoreLoopUi::restartTheLevel);
        v("onWinningGame", &CoreLoopUi::onWinningGame);
        v("onLoosingGame", &CoreLoopUi::onLoosingGame);
    }

    void awake() override { instance = this; }

    void onWinningGame();
    void onLoosingGame();
    bool checkIfWon() const { return hasWon; }
    bool checkIfLost() const { return hasLost; }
    void restartTheLevel(bool isWinButton);

    // A quit (the window closed, SIGTERM or SIGINT, the frame limit, the page hidden or left)
    // settles the level as NEXT and the restart would: a won level's progress advance and its
    // report if the win panel has not come yet, its reward if NEXT was not pressed, and the
    // diamonds still flying if it was, all in one store write. Nothing is paid twice: the win
    // panel that comes after it advances nothing, and NEXT pays nothing more. Nothing to do
    // without a live shell or a win.
    static void settleOnQuit();

    platform::Sequence winSequence();
    platform::Sequence looseSequence();
    platform::Sequence restartSequence(float delay);

private:
    std::vector<std::pair<std::string_view, int>> advance();
    void report();
    void advanceAndReport();
};

// Hides the start screen on the player's first touch. Lives on the same object as CoreLoopUi.
class StartTheGame : public platform::Behaviour {
public:
    bool firstClick = false;
    std::vector<platform::Ref<platform::SceneObject>> objectsTohide;
    template <class V> void fields(V& v) { v("objectsTohide", objectsTohide); }
    template <class V> static void operations(V& v) { v("hideUiOnFirstClick", &StartTheGame::hideUiOnFirstClick); }
    void hideUiOnFirstClick();
};

// In a level scene: a level opened without the shell goes to the loader scene first.
class PlayFromAnyScene : public platform::Behaviour {
public:
    void onEnable() override;
};

}   // namespace shell
