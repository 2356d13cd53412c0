// src/platform/core/interned.h - one shared, never-freed copy of each distinct short text.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// For texts that come from the game's own files (object names, tags, animation parameters and
// states): a few hundred distinct ones, held by thousands of objects. The reference stays valid
// for the life of the program. Main thread only, like the scene.
const std::string& interned(std::string_view text);

}   // namespace platform
