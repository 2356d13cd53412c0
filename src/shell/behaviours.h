// src/shell/behaviours.h - the behaviours of the shell, registered by name for scene files.
#pragma once

namespace shell {

// Registers every behaviour of this folder and hands the engine the reset of the folder's
// class-wide values; app::registerGameBehaviours calls it once. A type that a field of another
// refers to is registered first, so the schema can name it.
void registerBehaviours();

}   // namespace shell
