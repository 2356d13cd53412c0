// src/platform/web/vibration_haptics.cpp - haptic impulses through the Vibration API.
#include <emscripten/emscripten.h>

#include "platform/core/trace.h"
#include "platform/web/web_platform.h"

// Some browsers (desktop ones, some phones) have no vibrate; a page in the background or without a
// user gesture yet gets false back. Neither is an error: the impulse is simply not felt.
// clang-format off
EM_JS(void, runner_vibrate, (int milliseconds), {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') {
        try { navigator.vibrate(milliseconds); } catch (e) {}
    }
});
// clang-format on

namespace platform::web {
namespace {

// Vibration has no strength, only a length: the kinds differ by length, short enough to read as taps.
int pulseMilliseconds(HapticKind kind) {
    switch (kind) {
        case HapticKind::Light:
            return 10;
        case HapticKind::Soft:
            return 20;
        case HapticKind::Heavy:
            return 40;
    }
    return 0;
}

class VibrationHaptics final : public Haptics {
public:
    void play(HapticKind kind, bool, bool, int) override {
        trace::emit("haptic", {{"strength", hapticKindName(kind)}});
        runner_vibrate(pulseMilliseconds(kind));
    }
};

}   // namespace

std::unique_ptr<Haptics> makeVibrationHaptics() { return std::make_unique<VibrationHaptics>(); }

}   // namespace platform::web
