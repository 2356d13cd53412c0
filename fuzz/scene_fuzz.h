// fuzz/scene_fuzz.h - what the scene and prefab targets share: the game's behaviours known before
// the first input, as they are in the runner, and any bytes through the checks `runner --check`
// makes, giving a clean result or one error line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/behaviours.h"
#include "fuzz_support.h"
#include "platform/core/json_input.h"
#include "platform/scene/scene_file.h"

namespace fuzz {

inline void registerBehaviours() { app::registerGameBehaviours(); }

// `asPrefab`: a document that is not {"object": ...} is taken as the prefab's object, so
// mutations of either shape reach the object builder.
inline void checkSceneBytes(const std::uint8_t* data, std::size_t size, const char* fileName, bool asPrefab) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = platform::parseJsonInput(text, error, {.allowComments = true});
    if (!doc) {
        expectOneLine(error);
        return;
    }
    if (asPrefab && (!doc->is_object() || !doc->contains("object"))) *doc = {{"object", std::move(*doc)}};
    expectOneLine(platform::checkSceneJson(*doc, fileName));
}

}   // namespace fuzz
