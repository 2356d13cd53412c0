// src/app/quit.cpp
#include "app/quit.h"

#include <csignal>

#include "shell/core_loop_ui.h"

namespace app {

namespace {

// The handler only stores the signal's number here, and the game loops poll it through quitAsked()
// between frames. volatile sig_atomic_t is what a handler may portably write.
volatile std::sig_atomic_t quitSignal = 0;

extern "C" void askToQuit(int signal) { quitSignal = signal; }

}   // namespace

void catchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool quitAsked() { return quitSignal != 0; }

void settleBeforeQuit() { shell::CoreLoopUi::settleOnQuit(); }

}   // namespace app
