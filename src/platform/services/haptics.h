// src/platform/services/haptics.h - short haptic impulses of three strengths.
#pragma once
#include <memory>
#include <vector>

namespace platform {

enum class HapticKind { Light, Soft, Heavy };

const char* hapticKindName(HapticKind kind);   // "light", "soft", "heavy"
// Emits trace "haptic" with {"strength": ...}; every backend calls it for each impulse.
void traceHaptic(HapticKind kind);

// Every play emits trace "haptic" with {"strength": "light"|"soft"|"heavy"} and returns nothing.
// `fallbackVibrate` (plain vibration where the device has no haptics), `rumble` (game-controller
// rumble) and `controllerId` (-1: no particular controller) are carried for callers and recorders;
// the SDL backend never rumbles a game controller whatever they say.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void play(HapticKind kind, bool fallbackVibrate = false, bool rumble = false, int controllerId = -1) = 0;
};

// Plays a short rumble sized to the kind on the phone's vibrator (SDL's first haptic device on
// Android) or, on a desktop, on a haptic mouse only: a desktop's haptic devices are game
// controllers. Without a device it does nothing (logged once at debug level).
std::unique_ptr<Haptics> makeSdlHaptics();
std::unique_ptr<Haptics> makeNullHaptics();

struct HapticCall {
    HapticKind kind;
    bool fallbackVibrate;
    bool rumble;
    int controllerId;
    friend bool operator==(const HapticCall&, const HapticCall&) = default;
};

// Test backend: keeps every call with its arguments.
class RecordingHaptics : public Haptics {
public:
    void play(HapticKind kind, bool fallbackVibrate = false, bool rumble = false, int controllerId = -1) override;
    const std::vector<HapticCall>& calls() const { return calls_; }

private:
    std::vector<HapticCall> calls_;
};
std::unique_ptr<RecordingHaptics> makeRecordingHaptics();

}   // namespace platform
