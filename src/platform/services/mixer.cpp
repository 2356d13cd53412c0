// src/platform/services/mixer.cpp
#include "platform/services/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The share of the way a one-pole follower moves toward its target each sample.
float followRate(float seconds) { return 1.0f - std::exp(-1.0f / (seconds * float(Mixer::kRate))); }

}   // namespace

// Only the address of the samples is kept, so they must stay in place until the voice has ended.
void Mixer::play(const Sound& sound, float volume) {
    if (!sound.empty()) voices_.push_back({&sound, 0, volume});
}

int Mixer::copiesSounding(const Sound& sound) const {
    return int(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.sound == &sound; }));
}

void Mixer::setMusic(const Sound* loop, float volume) {
    // An empty loop counts as none, since mixLoop reads a sample before it tests for the end.
    if (loop && loop->empty()) loop = nullptr;
    if (loop == music_.sound) {
        music_.volume = volume;
        return;
    }
    // The copy keeps its place and current fade, so a loop replaced halfway through its fade-in
    // leaves from that level without a jump.
    if (music_.sound) {
        leaving_ = music_;
        leaving_.fadeTarget = 0;
    }
    music_ = {loop, 0, volume, 0, 1};
}

void Mixer::mixLoop(Loop& loop, float* out, std::size_t count) {
    if (!loop.sound) return;
    const Sound& s = *loop.sound;
    const float fadeStep = 1.0f / (kMusicFade * float(kRate));
    for (std::size_t i = 0; i < count; ++i) {
        // A full fade takes 0.5 * 22050 = 11025 steps. The min and max land exactly on the target,
        // which the test for zero after the loop relies on.
        loop.fade = loop.fade < loop.fadeTarget ? std::min(loop.fade + fadeStep, loop.fadeTarget)
                                                : std::max(loop.fade - fadeStep, loop.fadeTarget);
        out[i] += s[loop.at] * loop.volume * loop.fade * ducks_[i];
        if (++loop.at == s.size()) loop.at = 0;
    }
    // A loop just set also has fade 0, but its target is 1, so it is not cleared here.
    if (loop.fade == 0 && loop.fadeTarget == 0) loop = {};
}

void Mixer::mix(float* out, std::size_t count) {
    std::fill(out, out + count, 0.0f);
    if (paused_) return;
    // The music ducks for as long as any effect is still sounding in this stretch.
    std::size_t effectsUntil = 0;
    for (Voice& v : voices_) {
        const std::size_t n = std::min(count, v.sound->size() - v.at);
        const float* from = v.sound->data() + v.at;
        for (std::size_t i = 0; i < n; ++i) out[i] += from[i] * v.volume;
        v.at += n;
        // With count 512 and voices that have 100 and 300 samples left, the music ducks for the
        // first 300 samples and recovers over the other 212.
        effectsUntil = std::max(effectsUntil, n);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.at >= v.sound->size(); });

    ducks_.resize(count);
    const float attack = followRate(kDuckAttack), release = followRate(kDuckRelease);
    for (std::size_t i = 0; i < count; ++i) {
        const float target = i < effectsUntil ? kDuckedMusic : 1.0f;
        // Attack covers about 63% of the distance in 110 samples: from 1 toward 0.25, the gain is
        // then near 0.53.
        duck_ += (target - duck_) * (target < duck_ ? attack : release);
        // Stored once per sample, so that both loops follow one curve and duck_ does not advance
        // twice.
        ducks_[i] = duck_;
    }
    mixLoop(leaving_, out, count);
    mixLoop(music_, out, count);
}

}   // namespace platform
