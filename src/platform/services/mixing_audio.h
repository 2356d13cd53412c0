// src/platform/services/mixing_audio.h - what the device backend and the recording share: clips
// read from their WAV files into our mixer, and the plays handed to it.
#pragma once
#include <deque>

#include "platform/services/clip_catalogue.h"
#include "platform/services/mixer.h"

namespace platform {

class MixingAudio : public ClipCatalogue {
public:
    using ClipCatalogue::ClipCatalogue;

    void playOneShot(const AudioClip& clip, float volumeScale) override;
    void playMusic(const AudioClip* loop, float volume) override;
    void setPaused(bool paused) override;
    int playingCount() const override;
    // The next `count` samples of the mix.
    void mix(float* out, std::size_t count);

protected:
    // The mixer runs on another thread in a device backend: every use of it is under this lock.
    virtual void lock() const {}
    virtual void unlock() const {}
    // False while there is nothing to play on: clips are then only known, not read, and nothing sounds.
    virtual bool sounds() const { return true; }

    bool loadSamples(Entry& entry) override;
    const Mixer::Sound* soundOf(const AudioClip& clip);

    Mixer mixer_;

private:
    std::deque<Mixer::Sound> sounds_;   // the clips' samples; a deque keeps their addresses
};

}   // namespace platform
