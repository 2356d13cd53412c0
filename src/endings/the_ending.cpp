// src/endings/the_ending.cpp
#include "endings/the_ending.h"

#include "platform/engine.h"

namespace endings {}   // namespace endings
