// src/platform/core/screen.h - the size of the game's window (or of the headless frame), in pixels.
#pragma once

namespace platform {

struct Screen {
    static inline int width = 540;
    static inline int height = 960;
};

}   // namespace platform
