// src/platform/core/time.h - game time as the frame loop advances it (seconds of game time).
#pragma once

namespace platform {

struct Time {
    static inline float deltaTime = 0;   // this rendered frame's duration
    static inline float fixedDeltaTime = 0.02f;   // one fixed physics step
    static inline double time = 0;   // game seconds since start-up, this frame's dt included
    static inline long frameCount = 0;   // frames begun since start-up
    static inline int targetFrameRate = 60;   // the window loop paces itself to this
    static inline bool inFixedStep = false;   // true while fixed steps run
};

}   // namespace platform
