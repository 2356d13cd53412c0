// fuzz/fuzz_prefab.cpp - prefab files ({"object": {...}}) through the same checks; a bare object is
// taken as the prefab's object, so mutations of either shape reach the object builder.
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
    if (!doc->is_object() || !doc->contains("object")) *doc = {{"object", std::move(*doc)}};
    fuzz::expectOneLine(platform::checkSceneJson(*doc, "fuzz.prefab.json"));
    return 0;
}
