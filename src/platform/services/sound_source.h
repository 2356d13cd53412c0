// src/platform/services/sound_source.h - a sound source in the scene and the sound clips fields name.
#pragma once
#include "platform/scene/fields.h"
#include "platform/services/audio.h"

namespace platform {

struct SoundClipAsset {
    static constexpr const char* kind = "sound";
};
// A field or argument naming a clip of assets/sounds ("pickup" for pickup.wav).
using SoundClipRef = AssetRef<SoundClipAsset>;

// The clip a reference names, from the running engine's audio; nullptr for an empty reference.
const AudioClip* resolveClip(const SoundClipRef& ref);

// Plays one-shots through the engine's audio at its own volume; overlapping clips all play out.
class SoundSource : public Behaviour {
public:
    float volume = 1;
    template <class V> void fields(V& v) { v("volume", volume); }
    void playOneShot(const AudioClip& clip, float volumeScale = 1);
    // Loops `loop` at this source's volume (nullptr: the music fades out). One source plays music.
    void playMusic(const AudioClip* loop);
};

}   // namespace platform
