// src/meter/start_control.cpp
#include "meter/start_control.h"

#include "shell/core_loop_ui.h"

namespace meter {

namespace {
// Hides the shell's start screen when the level starts and again when the run begins, which also
// switches this control's object off. Without a shell or its StartTheGame component, the hiding is
// skipped.
void hideTheShellsStartScreen() {
    if (shell::CoreLoopUi::instance)
        if (auto* start = shell::CoreLoopUi::instance->object().getComponent<shell::StartTheGame>())
            start->hideUiOnFirstClick();
}
}   // namespace

void StartControl::start() { hideTheShellsStartScreen(); }

void StartControl::startTheRun() {
    hideTheShellsStartScreen();
    object().setActive(false);
}

}   // namespace meter
