// src/platform/services/clip_catalogue.h - what every audio backend shares: clip names checked
// before they reach the file system, clips looked up once, and the trace of each play.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/services/audio.h"

namespace platform {

// Clip names come from scene files: only a plain file name (letters, digits, "_-. ", no leading
// dot) may reach the file system.
bool isPlainClipName(std::string_view name);
// Emits trace "sound" with {"clip": name}.
void traceSound(const AudioClip& clip);
// Emits trace "music" with {"clip": name}, "" for none.
void traceMusic(const AudioClip* loop);
// The volume of a clip started while `copiesSounding` copies of it still sound: the n-th copy at
// once plays at 1/n. A shower of the same clip (fifty pickups arriving within a few frames) then
// stays about as loud as a few, where at full volume each it would clip.
inline float stackedVolume(float volume, int copiesSounding) { return volume / float(1 + copiesSounding); }

// Finds and keeps clips by name; each name is looked up once, a miss is warned about once.
class ClipCatalogue : public Audio {
public:
    explicit ClipCatalogue(const std::filesystem::path& assetDir)
        : soundDir_((assetDir.empty() ? std::filesystem::path(RUNNER_ASSET_DIR) : assetDir) / "sounds") {}

    const AudioClip* clip(std::string_view name) override {
        auto it = clips_.find(name);
        if (it == clips_.end()) it = clips_.emplace(std::string(name), load(name)).first;
        return it->second.known ? &it->second.clip : nullptr;
    }

protected:
    struct Entry {
        AudioClip clip;
        bool known = false;
        void* samples = nullptr;   // the backend's decoded samples, if it decodes
    };

    // The samples of a clip this catalogue handed out, or null.
    Entry* entryOf(const AudioClip& clip) {
        auto it = clips_.find(clip.name);
        return it != clips_.end() && &it->second.clip == &clip ? &it->second : nullptr;
    }
    virtual bool loadSamples(Entry&) { return true; }
    // Whether `loop` is another music than the one playing (then it is traced and kept as playing).
    bool musicChanges(const AudioClip* loop) {
        if (loop == music_) return false;
        music_ = loop;
        traceMusic(loop);
        return true;
    }

    std::map<std::string, Entry, std::less<>> clips_;
    const AudioClip* music_ = nullptr;

private:
    Entry load(std::string_view name);

    std::filesystem::path soundDir_;
};

}   // namespace platform
