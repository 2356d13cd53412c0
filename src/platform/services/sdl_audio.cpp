// src/platform/services/sdl_audio.cpp - one-shot sounds through SDL2_mixer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/services/clip_catalogue.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Plays short sounds on SDL_mixer channels, on top of a ClipCatalogue whose clips are decoded by
// loadSamples. The constructor records how far it got in subsystem_ and open_, and without an open
// device playOneShot still traces the sound but plays nothing. Otherwise it looks for a free
// channel, sets its volume from the copies already sounding, and starts the clip.
constexpr int kFirstChannels = 16;

class MixerAudio final : public ClipCatalogue {
public:
    explicit MixerAudio(const fs::path& assetDir) : ClipCatalogue(assetDir) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::info(std::string("audio: no audio device (") + SDL_GetError() + "); sounds are silent");
            return;
        }
        subsystem_ = true;
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            log::info(std::string("audio: cannot open the audio device (") + Mix_GetError() + "); sounds are silent");
            return;
        }
        open_ = true;
        channels_ = Mix_AllocateChannels(kFirstChannels);
    }

    // Undoes the constructor's steps in reverse, each only if it succeeded. Playback stops before
    // the chunks it reads are freed, and they are freed while the mixer is still open.
    ~MixerAudio() override {
        if (open_) {
            Mix_HaltChannel(-1);
            for (auto& [name, entry] : clips_) Mix_FreeChunk(chunk(entry));
            Mix_CloseAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playOneShot(const AudioClip& clip, float volumeScale) override {
        traceSound(clip);
        Entry* entry = open_ ? entryOf(clip) : nullptr;
        if (!entry || !chunk(*entry)) return;
        int channel = Mix_GroupAvailable(-1);
        if (channel < 0) {   // all busy: grow rather than cut a sounding clip
            // With all 16 channels busy the count becomes 32, which makes channel 16 available.
            channels_ = Mix_AllocateChannels(channels_ * 2);
            channel = Mix_GroupAvailable(-1);
        }
        // If growing gave no free channel, this sound is dropped.
        if (channel < 0) return;
        const float volume = stackedVolume(std::clamp(volumeScale, 0.0f, 1.0f), copiesSounding(chunk(*entry)));
        // The mixer takes whole steps from 0 to 128, and adding 0.5 rounds to the nearest: 0.3
        // gives 38.4, then 38.9, cut to 38.
        Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
        Mix_PlayChannel(channel, chunk(*entry), 0);
    }

    int playingCount() const override { return open_ ? Mix_Playing(-1) : 0; }

private:
    static Mix_Chunk* chunk(const Entry& entry) { return static_cast<Mix_Chunk*>(entry.samples); }

    int copiesSounding(const Mix_Chunk* samples) const {
        int copies = 0;
        // A channel that has finished can still report its last chunk, so Mix_Playing is asked as
        // well.
        for (int channel = 0; channel < channels_; ++channel)
            if (Mix_Playing(channel) && Mix_GetChunk(channel) == samples) ++copies;
        return copies;
    }

    bool loadSamples(Entry& entry) override {
        if (!open_) return true;   // silent: the clip is known, there is nothing to decode it for
        Mix_Chunk* samples = Mix_LoadWAV(entry.clip.file.c_str());
        entry.samples = samples;
        if (!entry.samples)
            log::warning("audio: cannot read " + entry.clip.file.string() + " (" + Mix_GetError() + "); \"" +
                         entry.clip.name + "\" stays silent");
        return entry.samples != nullptr;
    }

    bool subsystem_ = false;
    bool open_ = false;
    // The bound for the loop in copiesSounding and the base for doubling, so it must follow each
    // allocation.
    int channels_ = 0;
};

}   // namespace

std::unique_ptr<Audio> makeMixerAudio(const fs::path& assetDir) { return std::make_unique<MixerAudio>(assetDir); }

}   // namespace platform
