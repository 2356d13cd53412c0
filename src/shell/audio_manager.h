// src/shell/audio_manager.h - the effects' and the music's sound sources, and behaviours that play
// clips and music through them.
#pragma once
#include <vector>

#include "platform/scene/fields.h"
#include "platform/services/sound_source.h"

namespace shell {

// The first one lives for the whole run; a later copy removes its own object. Each frame the music
// source plays the loop of the music cue that holds it (MusicCue below).
class AudioManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<AudioManager> instance;
    platform::Ref<platform::SoundSource> fxSource;
    platform::Ref<platform::SoundSource> musicSource;   // the music loops, under the effects
    template <class V> void fields(V& v) {
        v("fxSource", fxSource);
        v("musicSource", musicSource);
    }
    void awake() override;
    void update() override;
    void playMyClip(const platform::AudioClip& clip);
    // An event of the game's own code that has no effect object to sound it (a green taken, a
    // gate passed): `clip` once on the effects' source, if there is a manager and such a clip.
    static void playEffect(const platform::SoundClipRef& clip);

private:
    const platform::AudioClip* music_ = nullptr;
};

// Asks for a music loop while its object is active: a screen (the start screen, the shop) or a
// level. Of the cues active, the one of the highest priority holds the music, the latest enabled
// among equals; when none is active the music goes on as it was, so a scene load leaves no gap.
// An empty `music` holds silence.
class MusicCue : public platform::Behaviour {
public:
    static inline platform::ClassWide<std::vector<platform::Ref<MusicCue>>> active;   // oldest first
    platform::SoundClipRef music;   // "music_menu", "music_crowd", "music_meter"
    int priority = 0;   // the levels 0; a screen over them 1
    template <class V> void fields(V& v) {
        v("music", music);
        v("priority", priority);
    }
    void onEnable() override;
    void onDisable() override;
    // The cue that holds the music now, or null.
    static MusicCue* holding();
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
