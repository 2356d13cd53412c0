// src/meter/runner_trigger_event.cpp
#include "meter/runner_trigger_event.h"

#include "meter/player_state.h"
#include "shell/audio_manager.h"

namespace meter {

void RunnerTriggerEvent::onTriggerEnter(platform::Collider& other) {
    if (hasFired || !other.object().getComponentInParent<PlayerState>()) return;
    // Set before the bound calls run, so one that leads back into this trigger cannot fire it
    // twice.
    hasFired = true;
    shell::AudioManager::playEffect(sound);
    onRunnerEnter.invoke();
}

}   // namespace meter
