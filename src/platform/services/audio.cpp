// src/platform/services/audio.cpp - one-shot sounds through SDL2_mixer, or silently.
#include "platform/services/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr int kFirstChannels = 16;

// Clip names come from scene files: only a plain file name may reach the file system.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

// Finds and keeps clips by name; each name is looked up once, a miss is warned about once.
class ClipCatalogue : public Audio {
public:
    explicit ClipCatalogue(const fs::path& assetDir)
        : soundDir_((assetDir.empty() ? fs::path(RUNNER_ASSET_DIR) : assetDir) / "sounds") {}

    const AudioClip* clip(std::string_view name) override {
        auto it = clips_.find(name);
        if (it == clips_.end()) it = clips_.emplace(std::string(name), load(name)).first;
        return it->second.known ? &it->second.clip : nullptr;
    }

protected:
    struct Entry {
        AudioClip clip;
        bool known = false;
        Mix_Chunk* samples = nullptr;  // mixer only
    };

    // The samples of a clip this catalogue handed out, or null.
    Entry* entryOf(const AudioClip& clip) {
        auto it = clips_.find(clip.name);
        return it != clips_.end() && &it->second.clip == &clip ? &it->second : nullptr;
    }
    virtual bool loadSamples(Entry&) { return true; }

    std::map<std::string, Entry, std::less<>> clips_;

private:
    Entry load(std::string_view name) {
        Entry entry{{std::string(name), soundDir_ / (std::string(name) + ".wav")}};
        std::error_code ec;
        if (!isPlainName(name)) log::warning("audio: \"" + std::string(name) + "\" is not a clip name; no sound");
        else if (!fs::is_regular_file(entry.clip.file, ec))
            log::warning("audio: no clip " + entry.clip.file.string() + "; \"" + std::string(name) + "\" stays silent");
        else entry.known = loadSamples(entry);
        return entry;
    }

    fs::path soundDir_;
};

void traceSound(const AudioClip& clip) { trace::emit("sound", {{"clip", clip.name}}); }

class NullAudio final : public ClipCatalogue {
public:
    using ClipCatalogue::ClipCatalogue;
    void playOneShot(const AudioClip& clip, float) override { traceSound(clip); }
    int playingCount() const override { return 0; }
};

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

    ~MixerAudio() override {
        if (open_) {
            Mix_HaltChannel(-1);
            for (auto& [name, entry] : clips_) Mix_FreeChunk(entry.samples);
            Mix_CloseAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playOneShot(const AudioClip& clip, float volumeScale) override {
        traceSound(clip);
        Entry* entry = open_ ? entryOf(clip) : nullptr;
        if (!entry || !entry->samples) return;
        int channel = Mix_GroupAvailable(-1);
        if (channel < 0) {  // all busy: grow rather than cut a sounding clip
            channels_ = Mix_AllocateChannels(channels_ * 2);
            channel = Mix_GroupAvailable(-1);
        }
        if (channel < 0) return;
        Mix_Volume(channel, static_cast<int>(std::clamp(volumeScale, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
        Mix_PlayChannel(channel, entry->samples, 0);
    }

    int playingCount() const override { return open_ ? Mix_Playing(-1) : 0; }

private:
    bool loadSamples(Entry& entry) override {
        if (!open_) return true;  // silent: the clip is known, there is nothing to decode it for
        entry.samples = Mix_LoadWAV(entry.clip.file.c_str());
        if (!entry.samples)
            log::warning("audio: cannot read " + entry.clip.file.string() + " (" + Mix_GetError() + "); \"" +
                         entry.clip.name + "\" stays silent");
        return entry.samples != nullptr;
    }

    bool subsystem_ = false;
    bool open_ = false;
    int channels_ = 0;
};

}  // namespace

std::unique_ptr<Audio> makeMixerAudio(const fs::path& assetDir) { return std::make_unique<MixerAudio>(assetDir); }
std::unique_ptr<Audio> makeNullAudio(const fs::path& assetDir) { return std::make_unique<NullAudio>(assetDir); }

}  // namespace platform
