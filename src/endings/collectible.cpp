// src/endings/collectible.cpp
#include "endings/collectible.h"

#include "platform/core/time.h"
#include "platform/engine.h"
#include "shell/audio_manager.h"

namespace endings {

using namespace platform;

void Collectible::update() { transform().rotateAroundUp(rotSpeed * Time::deltaTime); }

void Collectible::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    shell::AudioManager::playEffect(takenSound);
    OnGreenCollected.invoke();
    object().setActive(false);   // an inactive green has no contacts: it cannot be taken again
}

}   // namespace endings
