// src/platform/core/class_wide.cpp
#include "platform/core/class_wide.h"

#include <vector>

namespace platform {

namespace {
// Built on first use, so a ClassWide initialised before this file's statics still finds it.
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
}   // namespace

void detail::registerClassWideReset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void resetAllClassWide() {
    for (auto& reset : resets()) reset();
}

}   // namespace platform
