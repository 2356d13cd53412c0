// src/platform/services/sdl_haptics.cpp - haptic impulses on the phone's vibrator (or a haptic mouse), never a
// controller.
#include <SDL.h>

#include <string>

#include "platform/core/log.h"
#include "platform/services/haptics.h"
#include "platform/services/sdl_library.h"

namespace platform {

namespace {

// Strength 0..1 and length of the rumble for each kind: transient impulses, not buzzes.
struct Impulse {
    float strength;
    Uint32 milliseconds;
};
Impulse impulseOf(HapticKind kind) {
    switch (kind) {
        case HapticKind::Light:
            return {0.3f, 20};
        case HapticKind::Soft:
            return {0.5f, 30};
        case HapticKind::Heavy:
            return {1.0f, 50};
    }
    return {0, 0};
}

class SdlHaptics final : public Haptics {
public:
    SdlHaptics() {
        if (std::string why; !sdl::load(&why)) {
            log::debug("haptics: " + why + "; impulses are not felt");
            return;
        }
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            log::debug(std::string("haptics: no haptic subsystem (") + SDL_GetError() + "); impulses are not felt");
            return;
        }
        subsystem_ = true;
#ifdef __ANDROID__
        if (SDL_NumHaptics() > 0) device_ = SDL_HapticOpen(0);   // the phone's own vibrator
#else
        // On a desktop SDL's haptic devices are game controllers, and the game rumbles none: a
        // mouse with force feedback is the only device that may play the impulses.
        if (SDL_MouseIsHaptic() == SDL_TRUE) device_ = SDL_HapticOpenFromMouse();
#endif
        if (device_ && SDL_HapticRumbleInit(device_) != 0) {
            SDL_HapticClose(device_);
            device_ = nullptr;
        }
        if (!device_) log::debug("haptics: no vibrator or haptic mouse; impulses are not felt");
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

}   // namespace

std::unique_ptr<Haptics> makeSdlHaptics() { return std::make_unique<SdlHaptics>(); }

}   // namespace platform
