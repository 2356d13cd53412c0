// src/platform/render/font.h - the game's font: a signed-distance atlas baked once from a Debian font,
// and text layout (lines, alignment, kerning) shared by the screen UI and world text.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/frame.h"

namespace platform::render {

class Font {
public:
    struct Glyph {
        Vec2 uv0, uv1;   // atlas corners
        Vec2 offset0, offset1;   // quad corners from the pen on the baseline, in font heights, y down
        float advance = 0;   // in font heights
    };
    struct PlacedGlyph {
        Vec2 p0, p1;   // quad corners, y down, in the units of `size`
        Vec2 uv0, uv1;
    };

    // The bold UI face (DejaVu Sans Bold), baked on first use. If the font file is missing the game
    // runs on without text: one error line, then every layout is empty.
    static const Font& ui();

    bool ok() const { return !atlas_.empty(); }
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }   // one byte a texel
    // Distance-field value per font height: how far (in atlas value units 0..1) one font height
    // moves from the edge, for outline widths.
    float distancePerHeight() const { return distancePerHeight_; }

    // Font heights, all relative to a font size of 1.
    float ascent() const { return ascent_; }
    float lineHeight() const { return lineHeight_; }
    // Width of the widest line of `utf8` at font size `size`.
    float measure(std::string_view utf8, float size) const;
    // Glyph quads of `utf8` at `size`, lines split at '\n', aligned inside a block whose top-left
    // is the origin; `blockSize` receives the block's extent.
    void layout(std::string_view utf8, float size, TextAlign align, std::vector<PlacedGlyph>& out,
                Vec2& blockSize) const;

private:
    Font() = default;
    void bake();
    const Glyph* glyph(char32_t codepoint) const;

    std::vector<std::uint8_t> atlas_;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    float distancePerHeight_ = 1;
    float ascent_ = 0.8f, lineHeight_ = 1.15f;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, float> kerning_;
};

// Decodes the next code point of `s` at `i` (advancing it); malformed bytes read as U+FFFD.
char32_t nextCodepoint(std::string_view s, std::size_t& i);

}   // namespace platform::render
