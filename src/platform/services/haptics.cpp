// src/platform/services/haptics.cpp - haptic impulses on SDL's haptic device, or nowhere.
#include "platform/services/haptics.h"

#include <SDL.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace platform {

const char* hapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Light: return "light";
        case HapticKind::Soft: return "soft";
        case HapticKind::Heavy: return "heavy";
    }
    return "unknown";
}

namespace {

void traceHaptic(HapticKind kind) { trace::emit("haptic", {{"strength", hapticKindName(kind)}}); }

// Strength 0..1 and length of the rumble for each kind: transient impulses, not buzzes.
struct Impulse {
    float strength;
    Uint32 milliseconds;
};
Impulse impulseOf(HapticKind kind) {
    switch (kind) {
        case HapticKind::Light: return {0.3f, 20};
        case HapticKind::Soft: return {0.5f, 30};
        case HapticKind::Heavy: return {1.0f, 50};
    }
    return {0, 0};
}

class NullHaptics final : public Haptics {
public:
    void play(HapticKind kind, bool, bool, int) override { traceHaptic(kind); }
};

class SdlHaptics final : public Haptics {
public:
    SdlHaptics() {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            log::debug(std::string("haptics: no haptic subsystem (") + SDL_GetError() + "); impulses are not felt");
            return;
        }
        subsystem_ = true;
        if (SDL_NumHaptics() > 0) device_ = SDL_HapticOpen(0);
        if (device_ && SDL_HapticRumbleInit(device_) != 0) {
            SDL_HapticClose(device_);
            device_ = nullptr;
        }
        if (!device_) log::debug("haptics: no haptic device with rumble; impulses are not felt");
    }
    ~SdlHaptics() override {
        if (device_) SDL_HapticClose(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    void play(HapticKind kind, bool, bool, int) override {
        traceHaptic(kind);
        if (!device_) return;
        const Impulse impulse = impulseOf(kind);
        SDL_HapticRumblePlay(device_, impulse.strength, impulse.milliseconds);
    }

private:
    bool subsystem_ = false;
    SDL_Haptic* device_ = nullptr;
};

}  // namespace

std::unique_ptr<Haptics> makeSdlHaptics() { return std::make_unique<SdlHaptics>(); }
std::unique_ptr<Haptics> makeNullHaptics() { return std::make_unique<NullHaptics>(); }

void RecordingHaptics::play(HapticKind kind, bool fallbackVibrate, bool rumble, int controllerId) {
    traceHaptic(kind);
    calls_.push_back({kind, fallbackVibrate, rumble, controllerId});
}
std::unique_ptr<RecordingHaptics> makeRecordingHaptics() { return std::make_unique<RecordingHaptics>(); }

}  // namespace platform
