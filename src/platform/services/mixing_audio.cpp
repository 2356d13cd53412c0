// src/platform/services/mixing_audio.cpp - clips into the mixer, and the recording of the mix.
#include "platform/services/mixing_audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/services/wav.h"

namespace platform {

bool MixingAudio::loadSamples(Entry& entry) {
    if (!sounds()) return true;   // silent: the clip is known, there is nothing to read it for
    std::ifstream in(entry.clip.file, std::ios::binary);
    // Stream buffer iterators leave the stream's own state alone, so the test of the stream on the
    // next line still tells whether the file opened.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Result<Pcm> pcm = in ? parseWav(bytes) : Result<Pcm>(fail("cannot be read"));
    if (!pcm) {
        log::warning("audio: " + entry.clip.file.string() + ": " + pcm.error() + "; \"" + entry.clip.name +
                     "\" stays silent");
        return false;
    }
    // The mixer steps one stored sample per output sample, so a clip at another rate would play at
    // the wrong speed and pitch.
    sounds_.push_back(resampled(pcm.value(), Mixer::kRate).samples);
    entry.samples = &sounds_.back();
    return true;
}

const Mixer::Sound* MixingAudio::soundOf(const AudioClip& clip) {
    Entry* entry = entryOf(clip);
    return entry ? static_cast<const Mixer::Sound*>(entry->samples) : nullptr;
}

// The trace comes before the lookup, so a clip without samples is traced too.
void MixingAudio::playOneShot(const AudioClip& clip, float volumeScale) {
    traceSound(clip);
    const Mixer::Sound* sound = soundOf(clip);
    if (!sound) return;
    lock();
    // Counting and starting share one lock, so no voice can end in between. The count leaves out
    // the new copy: with two already sounding, stackedVolume gets 2.
    mixer_.play(*sound, stackedVolume(std::clamp(volumeScale, 0.0f, 1.0f), mixer_.copiesSounding(*sound)));
    unlock();
}

// A loop without samples acts like nullptr: the music before it fades out.
void MixingAudio::playMusic(const AudioClip* loop, float volume) {
    musicChanges(loop);
    const Mixer::Sound* sound = loop ? soundOf(*loop) : nullptr;
    lock();
    mixer_.setMusic(sound, std::clamp(volume, 0.0f, 1.0f));
    unlock();
}

void MixingAudio::setPaused(bool paused) {
    lock();
    mixer_.setPaused(paused);
    unlock();
}

// Takes the lock itself, so a caller must not already hold it unless the backend's lock can be
// taken twice by one thread.
void MixingAudio::mix(float* out, std::size_t count) {
    lock();
    mixer_.mix(out, count);
    unlock();
}

int MixingAudio::playingCount() const {
    lock();
    const int count = mixer_.effectsSounding();
    unlock();
    return count;
}

namespace {

// The mix as the device would play it, pulled a frame's worth at a time into the file.
class Recording final : public AudioRecording {
public:
    explicit Recording(const std::filesystem::path& assetDir) : mixing_(assetDir) {}

    Result<void> open(const std::filesystem::path& file) { return out_.open(file, Mixer::kRate); }

    Result<void> advance(float seconds) override {
        // The fraction carries over, so rounding never drifts from the time passed. Steps of 1/60
        // s owe 367.5 samples each: the first writes 367 and keeps 0.5, the second writes 368.
        owed_ += double(seconds) * Mixer::kRate;
        // A negative balance writes nothing and stays owed; converting it to an unsigned count
        // would be undefined.
        const auto count = std::size_t(std::max(0.0, std::floor(owed_)));
        owed_ -= double(count);
        buffer_.resize(count);
        // While paused this yields zeros, so the file still grows with silence and stays in step
        // with the time passed.
        mixing_.mix(buffer_.data(), count);
        return out_.write(buffer_.data(), count);
    }
    Result<void> finish() override { return out_.finish(); }

    const AudioClip* clip(std::string_view name) override { return mixing_.clip(name); }
    void playOneShot(const AudioClip& clip, float volumeScale) override { mixing_.playOneShot(clip, volumeScale); }
    void playMusic(const AudioClip* loop, float volume) override { mixing_.playMusic(loop, volume); }
    void setPaused(bool paused) override { mixing_.setPaused(paused); }
    int playingCount() const override { return mixing_.playingCount(); }

private:
    // Its lock is the empty default, so plays and advance must come from the same thread.
    MixingAudio mixing_;
    WavWriter out_;
    double owed_ = 0;   // samples of time passed and not yet written
    std::vector<float> buffer_;
};

}   // namespace

Result<std::unique_ptr<AudioRecording>> makeAudioRecording(const std::filesystem::path& wavFile,
                                                           const std::filesystem::path& assetDir) {
    auto recording = std::make_unique<Recording>(assetDir);
    // A file that cannot be opened is reported here, before any caller holds a recording.
    if (Result<void> r = recording->open(wavFile); !r) return fail(r.error());
    return std::unique_ptr<AudioRecording>(std::move(recording));
}

}   // namespace platform
