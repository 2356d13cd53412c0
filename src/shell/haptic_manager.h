// src/shell/haptic_manager.h - the three haptic impulses game code asks for.
#pragma once
#include "platform/scene/fields.h"

namespace shell {

// Offers three haptic impulses, to code through the class slot and to scene data through
// operations named after the methods. The slot is filled in awake, so callers going through
// instance need that to have run.
class HapticManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<HapticManager> instance;
    template <class V> static void operations(V& v) {
        v("playTheLightHaptics", &HapticManager::playTheLightHaptics);
        v("playTheSoftHaptics", &HapticManager::playTheSoftHaptics);
        v("playTheHeavyHaptics", &HapticManager::playTheHeavyHaptics);
    }
    void awake() override { instance = this; }
    void playTheLightHaptics();
    void playTheSoftHaptics();
    void playTheHeavyHaptics();
};

}   // namespace shell
