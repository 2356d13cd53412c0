// src/platform/render/texture_library.cpp
#include "platform/render/texture_library.h"

#include <array>
#include <map>
#include <unordered_map>

namespace platform::render {

namespace {

// Squares of 32 pixels, white and light grey.
TexturePixels checker(int size) {
    TexturePixels t{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The parity of the two square indices picks the shade: pixel (40, 10) gives 1 ^ 0 =
            // 1, so 255; (40, 40) gives 1 ^ 1 = 0, so 215.
            std::uint8_t k = ((x / 32) ^ (y / 32)) & 1 ? 255 : 215;
            std::uint8_t* p = &t.rgba[(std::size_t(y) * size + x) * 4];
            p[0] = p[1] = p[2] = k;
            p[3] = 255;
        }
    return t;
}

// An id up to Count is a builtin's array index plus one; later ids key the added map, which leaves
// 0 to mean none.
struct Library {
    std::array<TexturePixels, static_cast<int>(BuiltinTexture::Count)> builtins{
        TexturePixels{1, 1, {255, 255, 255, 255}, true, false}, checker(64)};
    std::unordered_map<TextureId, std::shared_ptr<const TexturePixels>> added;
    // These ids must match the enum's order plus one. The transparent comparator lets named()
    // search by string_view without building a string.
    std::map<std::string, TextureId, std::less<>> names{{"white", 1}, {"checker", 2}};
    TextureId next = static_cast<TextureId>(BuiltinTexture::Count) + 1;
};

Library& library() {
    static Library lib;
    return lib;
}

}   // namespace

TextureId TextureLibrary::add(std::string name, std::shared_ptr<const TexturePixels> pixels) {
    // Widening to size_t before multiplying keeps large dimensions from overflowing int; surplus
    // bytes are accepted.
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
        pixels->rgba.size() < std::size_t(pixels->width) * pixels->height * 4)
        return 0;
    Library& lib = library();
    const TextureId id = lib.next++;
    lib.added[id] = std::move(pixels);
    // Reusing a name only repoints it: the earlier picture stays in the map, so its id still
    // resolves.
    if (!name.empty()) lib.names[std::move(name)] = id;
    return id;
}

TextureId TextureLibrary::named(std::string_view name) {
    if (name.empty()) return 0;   // most materials, every frame: no search
    const Library& lib = library();
    auto it = lib.names.find(name);
    return it == lib.names.end() ? 0 : it->second;
}

const TexturePixels* TextureLibrary::find(TextureId id) {
    Library& lib = library();
    // 0 must miss this range, or id - 1 would wrap.
    if (id >= 1 && id <= static_cast<TextureId>(BuiltinTexture::Count)) return &lib.builtins[id - 1];
    auto it = lib.added.find(id);
    return it == lib.added.end() ? nullptr : it->second.get();
}

}   // namespace platform::render
