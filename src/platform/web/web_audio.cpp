// src/platform/web/web_audio.cpp - one-shot sounds through the page's Web Audio context.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/services/clip_catalogue.h"
#include "platform/web/web_platform.h"

// The JavaScript side: one AudioContext, the decoded buffers by clip id, and the sources sounding
// (in all, and per clip id for the stacking rule of clip_catalogue.h).
// A new context stays suspended until a gesture the browser accepts, and browsers differ in which
// they accept: some a touch's start, most only its end, a pointer's up or a click (the start
// screen's taps among them). It is tried at each, and again after the phone took the audio away.
// A sound asked for while it is locked is dropped, not queued: it would sound late, all at once.
// The counters are the page test's.
// clang-format off
EM_JS(void, runner_audio_init, (), {
    if (Module.runnerAudio) return;
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    const audio = {context: null, buffers: [], playing: 0, sounding: [], asked: 0, dropped: 0, started: 0, gains: []};
    if (AudioContextType) {
        try { audio.context = new AudioContextType(); } catch (e) { audio.context = null; }
    }
    if (audio.context) {
        const resume = () => { if (audio.context.state !== 'running') audio.context.resume().catch(() => {}); };
        for (const type of ['touchstart', 'pointerdown', 'mousedown', 'touchend', 'pointerup', 'mouseup', 'click', 'keydown'])
            window.addEventListener(type, resume, {capture: true, passive: true});
    }
    Module.runnerAudio = audio;
});
// clang-format on

// clang-format off
EM_JS(void, runner_audio_decode, (int id, const unsigned char* bytes, int length), {
    const audio = Module.runnerAudio;
    if (!audio || !audio.context) return;
    const copy = HEAPU8.slice(bytes, bytes + length).buffer;  // decodeAudioData takes the buffer over
    audio.context.decodeAudioData(copy).then(
        (buffer) => { audio.buffers[id] = buffer; },
        () => { console.warn('[warning] audio: clip ' + id + ' cannot be decoded; it stays silent'); });
});
// clang-format on

// clang-format off
EM_JS(void, runner_audio_play, (int id, float volume), {
    const audio = Module.runnerAudio;
    if (!audio) return;
    audio.asked++;
    if (!audio.context || !audio.buffers[id] || audio.context.state !== 'running') { audio.dropped++; return; }
    audio.started++;
    const source = audio.context.createBufferSource();
    source.buffer = audio.buffers[id];
    const gain = audio.context.createGain();
    gain.gain.value = volume;
    source.connect(gain).connect(audio.context.destination);
    audio.playing++;
    audio.sounding[id] = (audio.sounding[id] || 0) + 1;
    audio.gains.push(volume);
    if (audio.gains.length > 64) audio.gains.shift();
    source.onended = () => { audio.playing--; audio.sounding[id]--; };
    source.start();
});
// clang-format on

// clang-format off
EM_JS(int, runner_audio_playing, (), { return Module.runnerAudio ? Module.runnerAudio.playing : 0; });
EM_JS(int, runner_audio_sounding, (int id), {
    const audio = Module.runnerAudio;
    return audio && audio.sounding[id] ? audio.sounding[id] : 0;
});
// clang-format on

namespace platform::web {
namespace fs = std::filesystem;
namespace {

class WebAudio final : public Audio {
public:
    explicit WebAudio(const fs::path& assetDir)
        : soundDir_((assetDir.empty() ? fs::path(RUNNER_ASSET_DIR) : assetDir) / "sounds") {
        runner_audio_init();
    }

    const AudioClip* clip(std::string_view name) override {
        auto it = clips_.find(name);
        if (it == clips_.end()) it = clips_.emplace(std::string(name), load(name)).first;
        return it->second.known ? &it->second.clip : nullptr;
    }

    void playOneShot(const AudioClip& clip, float volumeScale) override {
        traceSound(clip);
        auto it = clips_.find(clip.name);
        if (it == clips_.end() || &it->second.clip != &clip) return;
        const int id = it->second.id;
        runner_audio_play(id, stackedVolume(std::clamp(volumeScale, 0.0f, 1.0f), runner_audio_sounding(id)));
    }

    void playMusic(const AudioClip*, float) override {}
    void setPaused(bool) override {}
    int playingCount() const override { return runner_audio_playing(); }

private:
    struct Entry {
        AudioClip clip;
        bool known = false;
        int id = -1;
    };

    Entry load(std::string_view name) {
        Entry entry{{std::string(name), soundDir_ / (std::string(name) + ".wav")}};
        std::error_code ec;
        if (!isPlainClipName(name)) {
            log::warning("audio: \"" + std::string(name) + "\" is not a clip name; no sound");
            return entry;
        }
        std::ifstream in(entry.clip.file, std::ios::binary);
        if (!fs::is_regular_file(entry.clip.file, ec) || !in) {
            log::warning("audio: no clip " + entry.clip.file.string() + "; \"" + std::string(name) + "\" stays silent");
            return entry;
        }
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        entry.known = true;
        entry.id = nextId_++;
        // Decoding finishes a little later; a play before that is silent, as with no device.
        runner_audio_decode(entry.id, bytes.data(), int(bytes.size()));
        return entry;
    }

    fs::path soundDir_;
    std::map<std::string, Entry, std::less<>> clips_;
    int nextId_ = 0;
};

}   // namespace

std::unique_ptr<Audio> makeWebAudio(const fs::path& assetDir) { return std::make_unique<WebAudio>(assetDir); }

}   // namespace platform::web
