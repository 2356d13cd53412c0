// src/platform/services/haptics.cpp - the haptic kinds, their trace, and the silent and recording backends.
#include "platform/services/haptics.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace platform {

// The switch has no default; a value cast from outside the three enumerators falls through to
// "unknown", so the result is never null.
const char* hapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Light:
            return "light";
        case HapticKind::Soft:
            return "soft";
        case HapticKind::Heavy:
            return "heavy";
    }
    return "unknown";
}

void traceHaptic(HapticKind kind) { trace::emit("haptic", {{"strength", hapticKindName(kind)}}); }

namespace {

class NullHaptics final : public Haptics {
public:
    // Only the kind reaches the trace; the other three arguments are dropped.
    void play(HapticKind kind, bool, bool, int) override { traceHaptic(kind); }
};

}   // namespace

std::unique_ptr<Haptics> makeNullHaptics() { return std::make_unique<NullHaptics>(); }

// Traces first, as the silent backend does, then appends the call with its arguments unchanged, so
// calls_ keeps the order of play and repeated identical calls stay separate entries.
void RecordingHaptics::play(HapticKind kind, bool fallbackVibrate, bool rumble, int controllerId) {
    traceHaptic(kind);
    calls_.push_back({kind, fallbackVibrate, rumble, controllerId});
}
std::unique_ptr<RecordingHaptics> makeRecordingHaptics() { return std::make_unique<RecordingHaptics>(); }

}   // namespace platform
