// src/platform/services/wav.cpp
#include "platform/services/wav.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// Callers set errno to 0 before the stream call, so an old error is not blamed. Streams need not
// set it, hence the fallback to EIO.
Failure notWritten(const std::filesystem::path& file) {
    return fail(file.string() + ": cannot be written (" + std::strerror(errno ? errno : EIO) + ")");
}

constexpr std::uint16_t kPcm = 1, kImaAdpcm = 0x11, kExtensible = 0xFFFE;

// Little-endian: bytes 34 12 (hex) give 0x1234. The casts stop a negative char from spreading its
// sign, and the caller makes sure that at + 1 is inside.
std::uint16_t u16(std::string_view b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return std::uint32_t(u16(b, at)) | std::uint32_t(u16(b, at + 2)) << 16;
}

// parseWav() fills this by position, so the order of the fields matters.
struct Format {
    std::uint16_t code = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
};

// A chunk's four-letter name as it can be shown in one line of a message.
std::string printable(std::string_view id) {
    std::string out;
    for (char c : id) out += c >= ' ' && c <= '~' ? c : '?';
    return out;
}

// The step sizes and index moves of IMA ADPCM (the Interactive Multimedia Association's 4-bit code).
constexpr std::array<std::int16_t, 89> kImaSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> kImaIndexMoves = {-1, -1, -1, -1, 2, 4, 6, 8};

// Mono IMA ADPCM as Microsoft lays it out: blocks of `blockAlign` bytes, each a 4-byte header (the
// first sample, the step index) and then two samples a byte, low nibble first.
void decodeImaAdpcm(std::string_view data, std::size_t blockAlign, std::vector<float>& out) {
    // `blockAlign` must be above 4, which parseWav() checks: 0 would never advance. A tail shorter
    // than a header is skipped, and substr() cuts a short last block to what is there.
    for (std::size_t block = 0; block + 4 <= data.size(); block += blockAlign) {
        const std::string_view b = data.substr(block, blockAlign);
        int predictor = std::int16_t(u16(b, 0));
        // The index comes from the file, so it is held within the 89 steps of the table.
        int index = std::clamp(int(std::uint8_t(b[2])), 0, 88);
        out.push_back(float(predictor) / 32768.0f);
        for (std::size_t i = 4; i < b.size(); ++i)
            for (int nibble : {std::uint8_t(b[i]) & 0xF, std::uint8_t(b[i]) >> 4}) {
                const int step = kImaSteps[std::size_t(index)];
                // The low three bits add a whole, a half and a quarter of the step to an eighth of
                // it; bit 8 is the sign. At step 7, nibble 5 gives 0 + 1 + 7 = 8, and the index
                // moves by 4, so the next step is 11.
                int diff = step >> 3;
                if (nibble & 1) diff += step >> 2;
                if (nibble & 2) diff += step >> 1;
                if (nibble & 4) diff += step;
                predictor = std::clamp(predictor + (nibble & 8 ? -diff : diff), -32768, 32767);
                index = std::clamp(index + kImaIndexMoves[std::size_t(nibble & 7)], 0, 88);
                out.push_back(float(predictor) / 32768.0f);
            }
    }
}

}   // namespace

// Walks the chunks first and decodes afterwards, so the format and data may come in any order. A
// repeated chunk replaces the earlier one, and unknown chunks are skipped.
Result<Pcm> parseWav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return fail("not a RIFF WAVE file");
    std::optional<Format> format;
    std::optional<std::string_view> data;
    std::optional<std::uint32_t> frames;   // the "fact" chunk: samples in a compressed file
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = u32(bytes, at + 4);
        // The loop's condition keeps this subtraction from going below zero; adding `size` to `at`
        // instead could wrap where size_t is 32 bits.
        if (size > bytes.size() - at - 8) return fail("chunk \"" + printable(id) + "\" runs past the end of the file");
        const std::string_view body = bytes.substr(at + 8, size);
        if (id == "fmt ") {
            if (size < 16) return fail("the format chunk is too short");
            // Rate is at offset 4 but goes last, to match Format; the bytes a second at offset 8
            // are not read.
            format = Format{u16(body, 0), u16(body, 2), u16(body, 12), u16(body, 14), u32(body, 4)};
            if (format->code == kExtensible && size >= 26) format->code = u16(body, 24);   // the sub-format's code
        } else if (id == "data") {
            data = body;
        } else if (id == "fact" && size >= 4) {
            frames = u32(body, 0);
        }
        // A chunk of 5 bytes moves on by 14: 8 of header, 5 of body, 1 of padding.
        at += 8 + size + (size & 1);   // chunks are padded to an even size
    }
    if (!format) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    const Format& f = *format;
    if (f.rate < 1000 || f.rate > 192000) return fail("sample rate " + std::to_string(f.rate) + " is out of range");
    if (f.channels < 1 || f.channels > 2) return fail(std::to_string(f.channels) + " channels (1 or 2 are read)");

    Pcm pcm;
    pcm.rate = int(f.rate);
    if (f.code == kPcm && (f.bits == 8 || f.bits == 16)) {
        const std::size_t bytesPerSample = f.bits / 8, frameBytes = bytesPerSample * f.channels;
        pcm.samples.reserve(data->size() / frameBytes);
        // An incomplete frame at the end is left out.
        for (std::size_t at = 0; at + frameBytes <= data->size(); at += frameBytes) {
            float sum = 0;
            for (std::size_t c = 0; c < f.channels; ++c) {
                const std::size_t s = at + c * bytesPerSample;
                // 8-bit samples are unsigned with silence at 128, 16-bit ones are signed: byte 192
                // gives 0.5, and -16384 gives -0.5.
                sum += f.bits == 8 ? (float(std::uint8_t((*data)[s])) - 128.0f) / 128.0f
                                   : float(std::int16_t(u16(*data, s))) / 32768.0f;
            }
            // The average, not the sum, keeps two loud channels within -1..1.
            pcm.samples.push_back(sum / float(f.channels));
        }
    } else if (f.code == kImaAdpcm && f.bits == 4 && f.channels == 1 && f.blockAlign > 4) {
        decodeImaAdpcm(*data, f.blockAlign, pcm.samples);
        // The count can only shorten the sound. Blocks of 256 bytes hold 1 + 252 * 2 = 505
        // samples, so two decode to 1010 and a count of 1000 drops the last 10.
        if (frames && *frames < pcm.samples.size()) pcm.samples.resize(*frames);   // the last block's padding
    } else {
        return fail("format " + std::to_string(f.code) + " with " + std::to_string(f.bits) +
                    " bits a sample (16- or 8-bit PCM, or mono 4-bit IMA ADPCM, are read)");
    }
    if (pcm.samples.empty()) return fail("no samples");
    return pcm;
}

Pcm resampled(const Pcm& pcm, int rate) {
    if (pcm.rate == rate || pcm.samples.empty()) return pcm;
    Pcm out;
    out.rate = rate;
    // Source samples per output sample: from 22050 to 44100 it is 0.5, which doubles the count.
    const double step = double(pcm.rate) / rate;
    const std::size_t count = std::size_t(double(pcm.samples.size()) / step);
    out.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double at = double(i) * step;
        const std::size_t j = std::size_t(at);
        // The last sample has no successor, so it is held.
        const float next = j + 1 < pcm.samples.size() ? pcm.samples[j + 1] : pcm.samples[j];
        // At position 2.5 this is halfway between samples 2 and 3.
        out.samples[i] = pcm.samples[j] + float(at - double(j)) * (next - pcm.samples[j]);
    }
    return out;
}

// Writes the whole 44-byte header at once so that samples can follow directly. The path is kept
// for the messages of later failures.
Result<void> WavWriter::open(const std::filesystem::path& file, int rate) {
    file_ = file;
    errno = 0;
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) return notWritten(file);
    dataBytes_ = 0;
    char header[44] = {};
    auto put16 = [&](int at, std::uint16_t v) {
        header[at] = char(v & 0xFF);
        header[at + 1] = char(v >> 8);
    };
    auto put32 = [&](int at, std::uint32_t v) {
        put16(at, std::uint16_t(v & 0xFFFF));
        put16(at + 2, std::uint16_t(v >> 16));
    };
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // The format chunk: 16 bytes long, PCM, one channel, the rate, bytes a second, bytes a frame
    // and bits a sample. At 44100 the bytes a second are 88200.
    put32(16, 16);
    put16(20, kPcm);
    put16(22, 1);
    put32(24, std::uint32_t(rate));
    put32(28, std::uint32_t(rate) * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(header + 36, "data", 4);
    out_.write(header, sizeof header);   // sizes 0 until finish()
    if (!out_) return notWritten(file);
    return {};
}

Result<void> WavWriter::write(const float* samples, std::size_t count) {
    if (!out_.is_open()) return fail("no sound file is open");
    buffer_.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // Clamped before the cast, as a float outside the range of int16_t has no defined result.
        // 1 becomes 32767 and -1 becomes -32767.
        const auto v = std::int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
        buffer_[2 * i] = char(std::uint16_t(v) & 0xFF);
        // Low byte first whatever the machine's own order: -2 is 0xFFFE and goes out as FE FF.
        buffer_[2 * i + 1] = char(std::uint16_t(v) >> 8);
    }
    errno = 0;
    out_.write(buffer_.data(), std::streamsize(buffer_.size()));
    if (!out_) {
        // Once closed, later writes fail with "no sound file is open", and finish() returns
        // without touching the header.
        out_.close();   // one error: the file is given up, not retried
        return notWritten(file_);
    }
    dataBytes_ += std::uint32_t(buffer_.size());
    return {};
}

// Goes back to fill in the two sizes. The destructor calls this too, and finds nothing to do once
// the file is closed.
Result<void> WavWriter::finish() {
    if (!out_.is_open()) return {};
    auto put32 = [&](std::streamoff at, std::uint32_t v) {
        const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
        out_.seekp(at);
        out_.write(b, 4);
    };
    errno = 0;
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data. 100 samples give
    // 236 here and 200 below.
    put32(4, 36 + dataBytes_);
    put32(40, dataBytes_);
    out_.close();
    // Checked after close(), since buffered bytes may fail only when they are flushed there; an
    // earlier failed seek or write still shows as well.
    if (out_.fail()) return notWritten(file_);
    return {};
}

}   // namespace platform
