// src/platform/services/audio.h - one-shot sound effects and a music loop from assets/sounds.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/result.h"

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
    // Loops `loop` under the effects at `volume` (clamped to 0..1), cross-fading from the loop
    // before; the loop already playing goes on where it is. nullptr fades the music out. The
    // music ducks while an effect sounds. Emits trace "music" with {"clip": name} when it changes.
    virtual void playMusic(const AudioClip* loop, float volume) = 0;
    // Holds every sound where it is while the game is away (hidden, minimised, unfocused), and
    // lets it go on from there.
    virtual void setPaused(bool paused) = 0;
    // One-shots sounding right now (0 for a backend that plays nothing).
    virtual int playingCount() const = 0;
};

// Our mixer (mixer.h) on SDL's audio device; clips are read by wav.h. Without an audio device it
// is silent and never fails. An empty assetDir means RUNNER_ASSET_DIR.
std::unique_ptr<Audio> makeDeviceAudio(const std::filesystem::path& assetDir = {});
// Knows the clips in the folder, plays nothing (the trace still records each play).
std::unique_ptr<Audio> makeNullAudio(const std::filesystem::path& assetDir = {});

// The same mix as the device's, written to a WAV file (16-bit mono) as the game's time passes:
// the headless game's --audio-out, heard and measured as a player would hear the game.
class AudioRecording : public Audio {
public:
    // Mixes `seconds` more of sound into the file.
    virtual Result<void> advance(float seconds) = 0;
    // Completes the file; an error if it could not all be written.
    virtual Result<void> finish() = 0;
};
Result<std::unique_ptr<AudioRecording>> makeAudioRecording(const std::filesystem::path& wavFile,
                                                           const std::filesystem::path& assetDir = {});

}   // namespace platform
