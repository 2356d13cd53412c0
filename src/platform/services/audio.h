// src/platform/services/audio.h - one-shot sound effects from assets/sounds.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A clip known to an Audio backend; it lives as long as that backend. Game code holds const AudioClip*.
struct AudioClip {
    std::string name;   // "coin" for assets/sounds/coin.wav
    std::filesystem::path file;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Loads assets/sounds/<name>.wav once. Missing, unreadable or not a plain file name (no path
    // separators, no leading dot): nullptr, with one warning per name.
    virtual const AudioClip* clip(std::string_view name) = 0;
    // Plays `clip` once on top of whatever is sounding; every clip plays to its end. volumeScale is
    // clamped to 0..1; a clip that is already sounding n - 1 times plays at 1/n of it, so a shower
    // of one clip does not clip. Emits trace "sound" with {"clip": name}.
    virtual void playOneShot(const AudioClip& clip, float volumeScale = 1) = 0;
    // One-shots sounding right now (0 for a backend that plays nothing).
    virtual int playingCount() const = 0;
};

// SDL2_mixer. Grows its channels whenever all are busy, so one-shots never cut each other. Without
// an audio device it is silent and never fails. An empty assetDir means RUNNER_ASSET_DIR.
std::unique_ptr<Audio> makeMixerAudio(const std::filesystem::path& assetDir = {});
// Knows the clips in the folder, plays nothing (the trace still records each play).
std::unique_ptr<Audio> makeNullAudio(const std::filesystem::path& assetDir = {});

}   // namespace platform
