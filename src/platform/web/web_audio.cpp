// src/platform/web/web_audio.cpp - one-shot sounds and the music loop through the page's Web Audio context.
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
#include "platform/services/mixer.h"
#include "platform/services/wav.h"
#include "platform/web/web_platform.h"

// The JavaScript side: one AudioContext, the clips' buffers by id, the sources sounding (in all,
// and per clip id for the stacking rule of clip_catalogue.h), and the music: a looping source
// through its own fade, then a duck gain that dips while any effect sounds, as the native mixer
// does (mixer.h: the same level and times).
// A new context stays suspended until a gesture the browser accepts, and browsers differ in which
// they accept: some a touch's start, most only its end, a pointer's up or a click (the start
// screen's taps among them). It is tried at each, and again after the phone took the audio away.
// An effect asked for while it is locked is dropped, not queued: it would sound late, all at once.
// The music asked for is kept, and starts when the context does: at the first gesture.
// The counters are the page test's.
// clang-format off
EM_JS(void, runner_audio_init, (float duckedMusic, float duckAttack, float duckRelease, float musicFade), {
    if (Module.runnerAudio) return;
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    const audio = {context: null, buffers: [], playing: 0, sounding: [], asked: 0, dropped: 0, started: 0, gains: [],
                   music: {id: -1, volume: 0, source: null, fade: null, startedId: -1}, paused: false, duck: null};
    if (AudioContextType) {
        try { audio.context = new AudioContextType(); } catch (e) { audio.context = null; }
    }
    if (audio.context) {
        const context = audio.context;
        audio.duck = context.createGain();
        audio.duck.connect(context.destination);
        // The wanted loop on its own source, cross-faded from the one before.
        audio.startMusic = () => {
            const m = audio.music;
            if (context.state !== 'running' || m.startedId === m.id) return;
            const now = context.currentTime;
            if (m.source) {
                m.fade.gain.setTargetAtTime(0, now, musicFade / 3);
                m.source.stop(now + musicFade * 2);
            }
            m.source = null;
            m.startedId = m.id;
            if (m.id < 0 || !audio.buffers[m.id]) return;
            m.source = context.createBufferSource();
            m.source.buffer = audio.buffers[m.id];
            m.source.loop = true;
            m.fade = context.createGain();
            m.fade.gain.setValueAtTime(0, now);
            m.fade.gain.linearRampToValueAtTime(m.volume, now + musicFade);
            m.source.connect(m.fade).connect(audio.duck);
            m.source.start();
        };
        audio.duckTo = (level, seconds) => audio.duck.gain.setTargetAtTime(level, context.currentTime, seconds);
        audio.duckedMusic = duckedMusic;
        audio.duckAttack = duckAttack;
        audio.duckRelease = duckRelease;
        const resume = () => {
            if (context.state !== 'running' && !audio.paused) context.resume().then(audio.startMusic, () => {});
        };
        for (const type of ['touchstart', 'pointerdown', 'mousedown', 'touchend', 'pointerup', 'mouseup', 'click', 'keydown'])
            window.addEventListener(type, resume, {capture: true, passive: true});
    }
    Module.runnerAudio = audio;
});
// clang-format on

// clang-format off
EM_JS(void, runner_audio_buffer, (int id, const float* samples, int count, int rate), {
    const audio = Module.runnerAudio;
    if (!audio || !audio.context) return;
    try {
        const buffer = audio.context.createBuffer(1, count, rate);
        buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
        audio.buffers[id] = buffer;
    } catch (e) {
        console.warn('[warning] audio: clip ' + id + ' cannot be made into a buffer (' + e + '); it stays silent');
    }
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
    audio.duckTo(audio.duckedMusic, audio.duckAttack);
    source.onended = () => {
        audio.playing--;
        audio.sounding[id]--;
        if (audio.playing === 0) audio.duckTo(1, audio.duckRelease);
    };
    source.start();
});
// clang-format on

// clang-format off
EM_JS(void, runner_audio_music, (int id, float volume), {
    const audio = Module.runnerAudio;
    if (!audio || !audio.context) return;
    const m = audio.music;
    m.volume = volume;
    if (m.id === id && m.fade) m.fade.gain.setTargetAtTime(volume, audio.context.currentTime, 0.05);
    m.id = id;
    audio.startMusic();
});
// clang-format on

// clang-format off
EM_JS(void, runner_audio_pause, (int paused), {
    const audio = Module.runnerAudio;
    if (!audio || !audio.context) return;
    audio.paused = !!paused;
    // Only a context the player already let run is let run again.
    if (paused && audio.context.state === 'running') { audio.wasRunning = true; audio.context.suspend(); }
    if (!paused && audio.wasRunning) { audio.wasRunning = false; audio.context.resume().then(audio.startMusic, () => {}); }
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
        runner_audio_init(Mixer::kDuckedMusic, Mixer::kDuckAttack, Mixer::kDuckRelease, Mixer::kMusicFade);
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

    void playMusic(const AudioClip* loop, float volume) override {
        if (loop == music_) return;   // the loop already playing goes on
        music_ = loop;
        traceMusic(loop);
        auto it = loop ? clips_.find(loop->name) : clips_.end();
        runner_audio_music(it != clips_.end() && &it->second.clip == loop ? it->second.id : -1,
                           std::clamp(volume, 0.0f, 1.0f));
    }
    void setPaused(bool paused) override { runner_audio_pause(paused ? 1 : 0); }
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
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Read by our own reader, as natively: the browser decodes nothing.
        Result<Pcm> pcm = parseWav(bytes);
        if (!pcm) {
            log::warning("audio: " + entry.clip.file.string() + ": " + pcm.error() + "; \"" + std::string(name) +
                         "\" stays silent");
            return entry;
        }
        entry.known = true;
        entry.id = nextId_++;
        // At the mixer's rate, as natively (older browsers make no buffer below 22050 Hz).
        const Pcm at = resampled(pcm.value(), Mixer::kRate);
        runner_audio_buffer(entry.id, at.samples.data(), int(at.samples.size()), at.rate);
        return entry;
    }

    fs::path soundDir_;
    std::map<std::string, Entry, std::less<>> clips_;
    int nextId_ = 0;
    const AudioClip* music_ = nullptr;
};

}   // namespace

std::unique_ptr<Audio> makeWebAudio(const fs::path& assetDir) { return std::make_unique<WebAudio>(assetDir); }

}   // namespace platform::web
