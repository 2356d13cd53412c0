// src/platform/services/mixer.h - the game's mix: one-shot effects on top of each other, each to
// its end, over one music loop that ducks while an effect sounds. Pure arithmetic on samples; the
// device backend calls mix() from the audio thread (under its lock), the headless game a frame's
// worth at a time into a file, so both make the same sound.
#pragma once
#include <cstddef>
#include <vector>

namespace platform {

class Mixer {
public:
    // Mono at this rate, the rate our clips are made at.
    static constexpr int kRate = 22050;
    // The music while an effect sounds: -12 dB, so an effect always stands clear of it.
    static constexpr float kDuckedMusic = 0.25f;
    // Seconds the music takes to duck under an effect, to come back after it, and to cross-fade
    // from one loop to the next.
    static constexpr float kDuckAttack = 0.005f, kDuckRelease = 0.35f, kMusicFade = 0.5f;

    using Sound = std::vector<float>;   // mono samples at kRate

    // Starts `sound` at `volume`; it plays to its end whatever starts after it.
    void play(const Sound& sound, float volume);
    // Loops `loop` at `volume` from now on, cross-fading from the loop before; the loop already
    // playing keeps its place (only its volume changes). nullptr fades the music out.
    void setMusic(const Sound* loop, float volume);
    // While paused, mix() gives silence and every sound keeps its place.
    void setPaused(bool paused) { paused_ = paused; }

    // Adds nothing, writes `count` samples of the mix.
    void mix(float* out, std::size_t count);

    int effectsSounding() const { return int(voices_.size()); }
    int copiesSounding(const Sound& sound) const;
    const Sound* music() const { return music_.sound; }
    float musicGain() const { return duck_ * music_.fade * music_.volume; }

private:
    struct Voice {
        const Sound* sound;
        std::size_t at;
        float volume;
    };
    struct Loop {
        const Sound* sound = nullptr;
        std::size_t at = 0;
        float volume = 0;
        float fade = 0;   // 0..1, moving toward `fadeTarget`
        float fadeTarget = 0;
    };
    void mixLoop(Loop& loop, float* out, std::size_t count);

    std::vector<Voice> voices_;
    Loop music_, leaving_;   // the loop playing, and the one fading out under it
    std::vector<float> ducks_;   // the music's duck gain for each sample of the stretch being mixed
    float duck_ = 1;
    bool paused_ = false;
};

}   // namespace platform
