// src/platform/render/texture_library.h - every texture a frame can name: the renderer's own plain
// ones and pictures a game makes in code (RGBA, rows from the top), each behind a handle.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh.h"

namespace platform::render {

struct TexturePixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;   // width * height * 4
    bool repeat = true;   // wraps; else clamps at the edges
    bool mipmaps = true;
};

// Textures every frame can name without an asset; their ids are fixed.
enum class BuiltinTexture : std::uint8_t { White, Checker, Count };

// Like the mesh library: a renderer uploads a texture when a frame first names it.
class TextureLibrary {
public:
    static TextureId builtin(BuiltinTexture kind) { return static_cast<TextureId>(kind) + 1; }
    // A picture made by code; with a name, materials can refer to it ("texture": "<name>"), and a
    // second picture of that name replaces the first for frames drawn after. 0 for unusable pixels.
    static TextureId add(std::string name, std::shared_ptr<const TexturePixels> pixels);
    // "white", "checker" or a name given to add(); 0 for "" or a name nobody gave.
    static TextureId named(std::string_view name);
    static const TexturePixels* find(TextureId id);   // nullptr for an id never added
};

}   // namespace platform::render
