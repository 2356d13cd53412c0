// src/platform/services/sound_source.cpp
#include "platform/services/sound_source.h"

#include "platform/engine.h"

namespace platform {

// A reference that already carries its clip wins; the name is looked up only without one.
const AudioClip* resolveClip(const SoundClipRef& ref) {
    if (ref.data) return static_cast<const AudioClip*>(ref.data);
    if (ref.name.empty()) return nullptr;
    return Engine::current().audio().clip(ref.name);
}

// The two volumes multiply: a source at 0.5 with a scale of 0.5 plays at 0.25.
void SoundSource::playOneShot(const AudioClip& clip, float volumeScale) {
    Engine::current().audio().playOneShot(clip, volume * volumeScale);
}

void SoundSource::playMusic(const AudioClip* loop) { Engine::current().audio().playMusic(loop, volume); }

}   // namespace platform
