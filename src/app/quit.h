// src/app/quit.h - a normal quit: SIGTERM and SIGINT end the loop like a closed window, and
// whatever ends a run settles the level first.
#pragma once

namespace app {

// From now on SIGTERM and SIGINT ask the loop to stop after its frame instead of killing the game.
void catchQuitSignals();
bool quitAsked();   // a signal has asked the loop to stop

// Pays what the level owes before the game goes (a won level's progress, its reward, the
// diamonds in flight), in one store write. Every way out of a loop calls it while the engine lives.
void settleBeforeQuit();

}   // namespace app
