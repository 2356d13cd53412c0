// src/shell/audio_manager.h - the effects' sound source, and behaviours that play clips through it.
#pragma once
#include "platform/scene/fields.h"
#include "platform/services/sound_source.h"

namespace shell {

// The first one lives for the whole run; a later copy removes its own object.
class AudioManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<AudioManager> instance;
    platform::Ref<platform::SoundSource> fxSource;
    template <class V> void fields(V& v) { v("fxSource", fxSource); }
    void awake() override;
    void playMyClip(const platform::AudioClip& clip);
};

// Sounds `delay` seconds after it is created: once per object, so each clone sounds anew, while
// switching the same object off and on again does not.
class PlayAudioClip : public platform::Behaviour {
public:
    platform::SoundClipRef audioClip;
    float delay = 0;
    template <class V> void fields(V& v) {
        v("audioClip", audioClip);
        v("delay", delay);
    }
    void awake() override { startSequence(delayedPlay()); }
    platform::Sequence delayedPlay();
    void playTheClip();
};

// Plays the clip a scene event hands it.
class AudioEventPlay : public platform::Behaviour {
public:
    template <class V> static void operations(V& v) { v("playTheClip", &AudioEventPlay::playTheClip); }
    void playTheClip(platform::SoundClipRef clip);
};

}   // namespace shell
