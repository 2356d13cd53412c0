// tests/services/audio_test.cpp - sound: our WAV reader, the mixer (overlapping effects, the music
// loop ducking under them, pausing), the device backend and its silence without a device, the
// recording of the mix, and clip names that must stay inside the sounds folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/services/audio.h"
#include "platform/services/mixer.h"
#include "platform/services/wav.h"
#include "services/services_support.h"

using namespace platform;

namespace {

void put16(std::string& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i));
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// A WAV file of the given format and data bytes (and a "fact" chunk of `frames`, if given).
std::string wavFile(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                    const std::string& data, int frames = -1) {
    std::string body = "WAVEfmt ";
    put32(body, 16);
    put16(body, code);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign);
    put16(body, blockAlign);
    put16(body, bits);
    if (frames >= 0) {
        body += "fact";
        put32(body, 4);
        put32(body, uint32_t(frames));
    }
    body += "data";
    put32(body, uint32_t(data.size()));
    body += data;
    std::string out = "RIFF";
    put32(out, uint32_t(body.size()));
    return out + body;
}

// A plain PCM WAV file: `seconds` of a quiet square wave, 16-bit mono at 22050 Hz.
std::string squareWave(float seconds) {
    std::string data;
    for (uint32_t i = 0; i < static_cast<uint32_t>(seconds * 22050); ++i)
        put16(data, static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
    return wavFile(1, 1, 22050, 16, 2, data);
}

TEST(Wav, ReadsPlainPcmAndImaAdpcmAndMixesStereoDown) {
    {   // 16-bit mono: full scale both ways
        std::string data;
        for (int16_t v : {0, 16384, -32768}) put16(data, uint16_t(v));
        auto pcm = parseWav(wavFile(1, 1, 22050, 16, 2, data));
        ASSERT_TRUE(pcm) << pcm.error();
        EXPECT_EQ(pcm->rate, 22050);
        EXPECT_EQ(pcm->samples, (std::vector<float>{0.0f, 0.5f, -1.0f}));
    }
    {   // 8-bit stereo at 11025 Hz: unsigned, the channels averaged
        auto pcm = parseWav(wavFile(1, 2, 11025, 8, 2, std::string{char(192), char(128), char(0), char(64)}));
        ASSERT_TRUE(pcm) << pcm.error();
        EXPECT_EQ(pcm->rate, 11025);
        EXPECT_EQ(pcm->samples, (std::vector<float>{0.25f, -0.75f}));
    }
    {   // IMA ADPCM: a block of 8 bytes holds its first sample and 8 more; the "fact" chunk cuts the
        // last block's padding. Nibble 7 climbs with growing steps, nibble 8+7 comes back down.
        std::string block;
        put16(block, 1000);
        block += std::string{0, 0, char(0x77), char(0x77), char(0xFF), char(0xFF)};
        auto pcm = parseWav(wavFile(0x11, 1, 11025, 4, 8, block + block, 14));
        ASSERT_TRUE(pcm) << pcm.error();
        ASSERT_EQ(pcm->samples.size(), 14u);
        std::vector<int> values;
        for (float v : pcm->samples) values.push_back(int(std::lround(v * 32768)));
        // Nibble 7 adds 1/8 + 1/4 + 1/2 + 1 of the step, and moves 8 steps up the table (7, 16, 34, 73).
        EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 5),
                  (std::vector<int>{1000, 1011, 1041, 1104, 1240}));
        EXPECT_LT(values[5], values[4]);   // nibble 15: the same, downwards
        EXPECT_LT(values[6], values[5]);
        EXPECT_EQ(values[9], 1000);   // the second block starts again from its own header
    }
}

TEST(Wav, NamesWhatIsWrongWithABrokenFile) {
    std::string oneSample;
    put16(oneSample, 0);
    std::string truncated = wavFile(1, 1, 22050, 16, 2, oneSample);
    truncated.resize(truncated.size() - 1);
    struct Case {
        std::string bytes, error;
    };
    const Case cases[] = {
        {"RIFF but nothing after it", "not a RIFF WAVE file"},
        {truncated, "chunk \"data\" runs past the end"},
        {wavFile(3, 1, 22050, 32, 4, oneSample + oneSample), "format 3 with 32 bits"},
        {wavFile(1, 6, 22050, 16, 12, oneSample), "6 channels"},
        {wavFile(1, 1, 22050, 16, 2, ""), "no samples"},
        {wavFile(1, 1, 0, 16, 2, oneSample), "sample rate 0"},
        {std::string("RIFF\4\0\0\0WAVE", 12), "no format chunk"},
        // A chunk name that is no text is shown as one line.
        {std::string("RIFF\14\0\0\0WAVE\n\r\0\1\xff\0\0\0", 20), "chunk \"????\" runs past the end"},
        // A chunk name that is no text is shown as one line.
        {std::string("RIFF\14\0\0\0WAVE\n\r\0\1\xff\0\0\0", 20), "chunk \"????\" runs past the end"},
    };
    for (const Case& c : cases) {
        auto pcm = parseWav(c.bytes);
        ASSERT_FALSE(pcm) << c.error;
        EXPECT_NE(pcm.error().find(c.error), std::string::npos) << pcm.error();
    }
}

// Peak of a stretch of samples.
float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

TEST(Mixer, EffectsSoundTogetherEachToItsEndAndTheMusicLoopsDuckedUnderThem) {
    const Mixer::Sound effect(Mixer::kRate / 10, 0.25f);   // 0.1 s
    const Mixer::Sound music{0.1f, -0.1f};   // a two-sample loop
    Mixer mixer;
    mixer.setMusic(&music, 1);
    std::vector<float> out(2 * Mixer::kRate);
    mixer.mix(out.data(), Mixer::kRate);
    // The loop fades in, then plays at its full level, sample after sample.
    EXPECT_LT(peakOf(out, 0, 100), 0.01f);
    EXPECT_FLOAT_EQ(out[Mixer::kRate - 2], 0.1f);
    EXPECT_FLOAT_EQ(out[Mixer::kRate - 1], -0.1f);

    mixer.play(effect, 1);
    mixer.play(effect, 0.5f);   // two at once add up
    EXPECT_EQ(mixer.effectsSounding(), 2);
    EXPECT_EQ(mixer.copiesSounding(effect), 2);
    mixer.mix(out.data(), Mixer::kRate / 10);
    EXPECT_EQ(mixer.effectsSounding(), 0);   // both played out together
    // Within the attack the music is down to its ducked level under the two effects.
    const std::size_t ducked = std::size_t(Mixer::kDuckAttack * 5 * Mixer::kRate);
    EXPECT_NEAR(std::abs(out[ducked] - 0.375f), 0.1f * Mixer::kDuckedMusic, 0.005f);
    EXPECT_NEAR(out[ducked] + out[ducked + 1], 2 * 0.375f, 0.005f);
    // ... and back up once they ended.
    mixer.mix(out.data(), 2 * Mixer::kRate);
    EXPECT_NEAR(peakOf(out, 2 * Mixer::kRate - 10, 2 * Mixer::kRate), 0.1f, 0.001f);
}

TEST(Mixer, PausedItHoldsEverySoundWhereItIsAndANewLoopCrossFades) {
    Mixer::Sound ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 1000;
    const Mixer::Sound other(100, 0.5f);
    Mixer mixer;
    mixer.play(ramp, 1);
    std::vector<float> out(2 * Mixer::kRate);
    mixer.mix(out.data(), 10);
    mixer.setPaused(true);
    mixer.mix(out.data(), 500);
    EXPECT_EQ(peakOf(out, 0, 500), 0.0f);
    mixer.setPaused(false);
    mixer.mix(out.data(), 1);
    EXPECT_FLOAT_EQ(out[0], 0.010f);   // the ramp goes on at its eleventh sample

    mixer.setMusic(&ramp, 0.5f);
    mixer.mix(out.data(), 100);
    mixer.setMusic(&ramp, 1);   // the same loop: only its volume changes, it keeps its place
    EXPECT_EQ(mixer.music(), &ramp);
    mixer.setMusic(&other, 1);
    EXPECT_EQ(mixer.music(), &other);
    mixer.mix(out.data(), 500);   // the ramp effect sounds to its end over the change of loop
    EXPECT_NEAR(out[499], ramp[111 + 499], 0.05f);
    mixer.mix(out.data(), out.size());   // the old loop faded out, the new one in, no longer ducked
    EXPECT_NEAR(out.back(), 0.5f, 0.01f);
    mixer.setMusic(nullptr, 1);
    EXPECT_EQ(mixer.music(), nullptr);
}

// An asset folder with sounds/beep.wav and a file that only claims to be a WAV.
struct SoundAssets {
    ScratchDir dir;
    SoundAssets() {
        std::filesystem::create_directories(dir / "sounds");
        writeFile(dir / "sounds/beep.wav", squareWave(2.0f));
        writeFile(dir / "sounds/broken.wav", "RIFF but nothing after it");
        writeFile(dir / "secret.wav", squareWave(0.1f));   // outside the sounds folder
    }
};

TEST(Audio, DevicePlaysOneShotsOnTopOfEachOtherWithoutCuttingAny) {
    SoundAssets assets;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    TraceRecorder trace;
    auto audio = makeDeviceAudio(assets.dir.path());
    const AudioClip* beep = audio->clip("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(audio->clip("beep"), beep);   // loaded once

    for (int i = 0; i < 20; ++i) audio->playOneShot(*beep, i % 2 ? 1.0f : 0.5f);   // more than the first channels
    EXPECT_EQ(audio->playingCount(), 20);   // each 2-second clip is still sounding
    EXPECT_EQ(trace.ofKind("sound").size(), 20u);
    EXPECT_EQ(trace.events.at(0)["clip"], "beep");
}

TEST(Audio, WithoutAnAudioDeviceEverythingIsSilentAndNothingFails) {
    SoundAssets assets;
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    TraceRecorder trace;
    auto audio = makeDeviceAudio(assets.dir.path());
    const AudioClip* beep = audio->clip("beep");
    ASSERT_NE(beep, nullptr);   // known, so scenes that name it still load
    audio->playOneShot(*beep);
    EXPECT_EQ(audio->playingCount(), 0);
    EXPECT_EQ(trace.ofKind("sound").size(), 1u);
}

TEST(Audio, OnlyPlainNamesOfClipsInTheSoundsFolderAreFound) {
    SoundAssets assets;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {{"beep", true},
                          {"missing", false},
                          {"../secret", false},
                          {"../sounds/beep", false},
                          {"sounds/../beep", false},
                          {".beep", false},
                          {"", false},
                          {"/tmp/beep", false}};
    for (bool mixer : {true, false}) {
        auto audio = mixer ? makeDeviceAudio(assets.dir.path()) : makeNullAudio(assets.dir.path());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mixer ? "device: \"" : "null: \"") + c.name + "\"");
            testing::internal::CaptureStderr();
            const AudioClip* first = audio->clip(c.name);
            const AudioClip* again = audio->clip(c.name);
            const std::string stderrText = testing::internal::GetCapturedStderr();
            EXPECT_EQ(first != nullptr, c.found);
            EXPECT_EQ(again, first);
            EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), c.found ? 0 : 1) << stderrText;
        }
    }
    // Only the device backend reads the clips, so only it can tell that a file is not a sound.
    testing::internal::CaptureStderr();
    EXPECT_EQ(makeDeviceAudio(assets.dir.path())->clip("broken"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.wav"), std::string::npos);
}

TEST(Audio, TheRecordingWritesTheMixAsTheGamesTimePasses) {
    SoundAssets assets;
    TraceRecorder trace;
    const auto file = assets.dir / "mix.wav";
    auto made = makeAudioRecording(file, assets.dir.path());
    ASSERT_TRUE(made) << made.error();
    AudioRecording& audio = *made.value();
    const AudioClip* beep = audio.clip("beep");
    ASSERT_NE(beep, nullptr);
    audio.playMusic(beep, 0.5f);
    audio.playMusic(beep, 0.5f);   // asked again: not a change
    for (int frame = 0; frame < 60; ++frame) {
        if (frame == 30) audio.playOneShot(*beep);
        ASSERT_TRUE(audio.advance(1.0f / 60));
    }
    ASSERT_TRUE(audio.finish());
    auto pcm = parseWav(readFile(file));
    ASSERT_TRUE(pcm) << pcm.error();
    EXPECT_EQ(pcm->rate, Mixer::kRate);
    EXPECT_NEAR(double(pcm->samples.size()), Mixer::kRate, 1);   // a second of frames, a second of sound
    // The music fades in under nothing; the one-shot at half a second sounds over it.
    const float beepLevel = 2000.0f / 32768;
    EXPECT_GT(peakOf(pcm->samples, 0, Mixer::kRate / 2), 0.3f * beepLevel);
    EXPECT_GT(peakOf(pcm->samples, Mixer::kRate / 2, Mixer::kRate), 1.1f * beepLevel);
    EXPECT_EQ(trace.ofKind("music").size(), 1u);
    EXPECT_EQ(trace.ofKind("sound").size(), 1u);

    EXPECT_FALSE(makeAudioRecording(assets.dir / "no/such/dir/mix.wav", assets.dir.path()));
}

}   // namespace
