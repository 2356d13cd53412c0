// fuzz/fuzz_input.cpp - input scripts: read, then played through every frame they name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/services/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = platform::makeScriptedInput(text, [](std::string_view path) -> std::optional<platform::Vec2> {
        if (path.size() % 2) return std::nullopt;   // some widgets are there, some are not
        return platform::Vec2(float(path.size()), 1);
    });
    if (!script) {
        fuzz::expectOneLine(script.error());
        return 0;
    }
    platform::InputState state;
    for (long frame = 0; frame < 8; ++frame) script.value()->sample(frame, state);
    script.value()->sample(long(1) << 41, state);   // past the last frame a script may name
    script.value()->sample((long(1) << 41) + 1, state);
    return 0;
}
