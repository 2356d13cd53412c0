// src/app/behaviours.h - the one place the game's behaviours are registered, for the runner, the
// tests and the benchmarks alike.
#pragma once

namespace app {

// Registers every behaviour of the game under its scene-file name, layer by layer from the bottom
// and the engine's own components first, so a reference field's type is named by the time its
// owner registers; each folder hands the engine the reset of its class-wide values as it goes.
// Call it once at the start of main(), before any scene is read; later calls do nothing.
void registerGameBehaviours();

}   // namespace app
