// src/shell/audio_manager.cpp
#include "shell/audio_manager.h"

#include "platform/engine.h"

namespace shell {

using namespace platform;

// Keeps one sound source for the whole run: the first manager to awake claims the shared instance
// and survives scene loads, and a later copy destroys itself before touching it. Clip players
// reach the source through that instance without testing it, so a manager must have awoken first.
void AudioManager::awake() {
    if (instance) {
        Engine::current().world().destroy(object());
        return;
    }
    instance = this;
    Engine::current().world().keepAlive(object());
}

void AudioManager::playMyClip(const AudioClip& clip) { fxSource->playOneShot(clip); }

Sequence PlayAudioClip::delayedPlay() {
    co_await waitSeconds(delay);
    playTheClip();
}

void PlayAudioClip::playTheClip() {
    if (const AudioClip* clip = resolveClip(audioClip)) AudioManager::instance->playMyClip(*clip);
}

// A reference that resolves to no clip makes no sound.
void AudioEventPlay::playTheClip(SoundClipRef clip) {
    if (const AudioClip* c = resolveClip(clip)) AudioManager::instance->fxSource->playOneShot(*c);
}

}   // namespace shell
