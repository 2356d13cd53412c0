// src/meter/start_control.cpp
#include "meter/start_control.h"

#include "shell/core_loop_ui.h"

namespace meter {

void StartControl::startTheRun() {
    if (shell::CoreLoopUi::instance)
        if (auto* start = shell::CoreLoopUi::instance->object().getComponent<shell::StartTheGame>())
            start->hideUiOnFirstClick();
    object().setActive(false);
}

}   // namespace meter
