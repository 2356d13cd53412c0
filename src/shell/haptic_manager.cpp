// src/shell/haptic_manager.cpp
#include "shell/haptic_manager.h"

#include "platform/engine.h"

namespace shell {

using namespace platform;

namespace {
// A transient impulse: no plain-vibration fallback, no controller rumble, no particular controller.
void impulse(HapticKind kind) { Engine::current().haptics().play(kind, false, false, -1); }
}   // namespace

void HapticManager::playTheLightHaptics() { impulse(HapticKind::Light); }
void HapticManager::playTheSoftHaptics() { impulse(HapticKind::Soft); }
void HapticManager::playTheHeavyHaptics() { impulse(HapticKind::Heavy); }

}   // namespace shell
