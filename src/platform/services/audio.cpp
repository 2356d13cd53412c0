// src/platform/services/audio.cpp - the clip catalogue every backend shares, and the silent backend.
#include "platform/services/audio.h"

#include <algorithm>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/services/clip_catalogue.h"

namespace platform {
namespace fs = std::filesystem;

// Accepts "coin-2" and "coin.v2"; rejects "../coin" for its leading dot and "a/b" for its slash.
// The ranges are compared directly, so the locale has no influence and non-ASCII bytes fail.
bool isPlainClipName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

void traceSound(const AudioClip& clip) { trace::emit("sound", {{"clip", clip.name}}); }
void traceMusic(const AudioClip* loop) { trace::emit("music", {{"clip", loop ? loop->name : std::string()}}); }

// Runs when clip() does not find the name in its map. The entry is returned even when known stays
// false, and clip() stores it, so a bad name is not checked or warned about again.
ClipCatalogue::Entry ClipCatalogue::load(std::string_view name) {
    Entry entry{{std::string(name), soundDir_ / (std::string(name) + ".wav")}};
    std::error_code ec;
    if (!isPlainClipName(name))
        log::warning("audio: \"" + std::string(name) + "\" is not a clip name; no sound");
    else if (!fs::is_regular_file(entry.clip.file, ec))
        log::warning("audio: no clip " + entry.clip.file.string() + "; \"" + std::string(name) + "\" stays silent");
    else
        entry.known = loadSamples(entry);
    return entry;
}

namespace {

// Leaves loadSamples at the base version, which returns true, so a clip counts as known once its
// file exists, without its contents being read.
class NullAudio final : public ClipCatalogue {
public:
    using ClipCatalogue::ClipCatalogue;
    void playOneShot(const AudioClip& clip, float) override { traceSound(clip); }
    // Asking for the same loop twice traces it once, since musicChanges remembers the last one.
    void playMusic(const AudioClip* loop, float) override { musicChanges(loop); }
    void setPaused(bool) override {}
    int playingCount() const override { return 0; }
};

}   // namespace

std::unique_ptr<Audio> makeNullAudio(const fs::path& assetDir) { return std::make_unique<NullAudio>(assetDir); }

}   // namespace platform
