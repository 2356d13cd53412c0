// fuzz/fuzz_wav.cpp - sound files: read by our own reader, then brought to the mixer's rate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/services/mixer.h"
#include "platform/services/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto pcm = platform::parseWav(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!pcm) {
        fuzz::expectOneLine(pcm.error());
        return 0;
    }
    // A file holds at most two samples a byte (4-bit ADPCM), and every sample is a level.
    if (pcm->samples.empty() || pcm->samples.size() > 2 * size) __builtin_trap();
    for (float v : pcm->samples)
        if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
    (void)platform::resampled(pcm.value(), platform::Mixer::kRate);
    return 0;
}
