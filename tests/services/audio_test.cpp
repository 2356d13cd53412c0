// tests/services/audio_test.cpp - one-shot sounds: overlapping plays on SDL2_mixer, silence without
// an audio device, and clip names that must stay inside the sounds folder.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/services/audio.h"
#include "services/services_support.h"

using namespace platform;

namespace {

// A plain PCM WAV file: `seconds` of a quiet square wave, 16-bit mono at 22050 Hz.
std::string squareWave(float seconds) {
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(seconds * rate), dataBytes = samples * 2;
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) out += static_cast<char>(v >> (8 * i));
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
    return out;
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

TEST(Audio, MixerPlaysOneShotsOnTopOfEachOtherWithoutCuttingAny) {
    SoundAssets assets;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    TraceRecorder trace;
    auto audio = makeMixerAudio(assets.dir.path());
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
    auto audio = makeMixerAudio(assets.dir.path());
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
        auto audio = mixer ? makeMixerAudio(assets.dir.path()) : makeNullAudio(assets.dir.path());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mixer ? "mixer: \"" : "null: \"") + c.name + "\"");
            testing::internal::CaptureStderr();
            const AudioClip* first = audio->clip(c.name);
            const AudioClip* again = audio->clip(c.name);
            const std::string stderrText = testing::internal::GetCapturedStderr();
            EXPECT_EQ(first != nullptr, c.found);
            EXPECT_EQ(again, first);
            EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), c.found ? 0 : 1) << stderrText;
        }
    }
    // Only the mixer decodes, so only it can tell that a file is not a sound.
    testing::internal::CaptureStderr();
    EXPECT_EQ(makeMixerAudio(assets.dir.path())->clip("broken"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.wav"), std::string::npos);
}

}   // namespace
