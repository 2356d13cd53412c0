// fuzz/fuzz_scene.cpp - scene files through the checks `runner --check` makes: any bytes give a
// clean result or one error line, never a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/behaviours.h"
#include "fuzz_support.h"
#include "platform/core/json_input.h"
#include "platform/scene/scene_file.h"

// The game's behaviours are known before the first input, as they are in the runner.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerGameBehaviours();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = platform::parseJsonInput(text, error, {.allowComments = true});
    if (!doc) {
        fuzz::expectOneLine(error);
        return 0;
    }
    fuzz::expectOneLine(platform::checkSceneJson(*doc, "fuzz.json"));
    return 0;
}
