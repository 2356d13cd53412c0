// src/platform/services/wav.h - our clips' file format: RIFF WAVE, read and written here so the game
// needs no decoder library. Plain PCM (8 or 16 bits, mono or stereo) and 4-bit IMA ADPCM (mono; the
// music loops and a third of the clips, a quarter of the size) are read; the mix is written as 16-bit
// mono PCM.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace platform {

// Mono samples in -1..1 at `rate` a second.
struct Pcm {
    int rate = 0;
    std::vector<float> samples;
};

// The sound of a WAV file's bytes; stereo is mixed down to mono. Anything else (another format, a
// chunk running past the end, no samples) is an error naming what is wrong.
Result<Pcm> parseWav(std::string_view bytes);

// `pcm` at another rate (linear interpolation: our clips are made at the rates they are played at,
// or at half of it).
Pcm resampled(const Pcm& pcm, int rate);

// Writes 16-bit mono PCM as it comes; the header's sizes are filled in by finish().
class WavWriter {
public:
    Result<void> open(const std::filesystem::path& file, int rate);
    Result<void> write(const float* samples, std::size_t count);   // clamped to -1..1
    Result<void> finish();
    ~WavWriter() { (void)finish(); }

private:
    std::filesystem::path file_;
    std::ofstream out_;
    std::uint32_t dataBytes_ = 0;
    std::vector<char> buffer_;
};

}   // namespace platform
