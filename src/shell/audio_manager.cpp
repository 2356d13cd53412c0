// src/shell/audio_manager.cpp
#include "shell/audio_manager.h"

#include "platform/engine.h"

namespace shell {

using namespace platform;

// The first manager takes the slot and outlives scene loads. A later copy destroys its own object
// and returns before the assignment, so it never replaces the first.
void AudioManager::awake() {
    if (instance) {
        Engine::current().world().destroy(object());
        return;
    }
    instance = this;
    Engine::current().world().keepAlive(object());
}

void AudioManager::update() {
    MusicCue* cue = MusicCue::holding();
    if (!cue || !musicSource) return;
    const AudioClip* loop = resolveClip(cue->music);
    // Compares clip pointers, so a new holder asking for the same loop doesn't restart it. A cue
    // that resolves to no clip passes null on to playMusic once.
    if (loop == music_) return;
    music_ = loop;
    musicSource->playMusic(loop);
}

void AudioManager::playMyClip(const AudioClip& clip) { fxSource->playOneShot(clip); }

void AudioManager::playEffect(const SoundClipRef& clip) {
    if (!instance || !instance->fxSource) return;
    if (const AudioClip* c = resolveClip(clip)) instance->fxSource->playOneShot(*c);
}

void MusicCue::onEnable() {
    // Removing the old entry first moves a re-enabled cue to the end, as the newest, without
    // listing it twice.
    std::erase(active, Ref<MusicCue>(this));
    active.push_back(this);
}

void MusicCue::onDisable() { std::erase(active, Ref<MusicCue>(this)); }

MusicCue* MusicCue::holding() {
    std::erase_if(active, [](const Ref<MusicCue>& cue) { return !cue; });
    MusicCue* best = nullptr;
    // Oldest first, and >= lets a later equal win: priorities 0, 1, 1 give the third cue.
    for (const Ref<MusicCue>& cue : active)
        if (!best || cue->priority >= best->priority) best = cue.get();
    return best;
}

Sequence PlayAudioClip::delayedPlay() {
    co_await waitSeconds(delay);
    playTheClip();
}

void PlayAudioClip::playTheClip() {
    // Unlike playEffect, this doesn't check for a manager, so one must exist when the delay ends.
    if (const AudioClip* clip = resolveClip(audioClip)) AudioManager::instance->playMyClip(*clip);
}

void AudioEventPlay::playTheClip(SoundClipRef clip) {
    if (const AudioClip* c = resolveClip(clip)) AudioManager::instance->fxSource->playOneShot(*c);
}

}   // namespace shell
