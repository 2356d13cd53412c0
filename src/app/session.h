// src/app/session.h - one run of the game: services chosen for it, then the frame loop.
#pragma once
#include "app/options.h"

namespace app {

int runHeadless(const Options& options);
int runWindow(const Options& options);

}   // namespace app
