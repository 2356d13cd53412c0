// src/shell/core_loop_ui.h - the two ends of a level (win, loss), their panels, and the restart.
#pragma once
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

    platform::Sequence winSequence();
    platform::Sequence looseSequence();
    platform::Sequence restartSequence(float delay);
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
