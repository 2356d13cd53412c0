// src/endings/the_ending.cpp
#include "endings/the_ending.h"

#include "platform/engine.h"

namespace endings {

RUNNER_CLASS_RESET(TheEnding, TheEnding::instance = nullptr);

}   // namespace endings
