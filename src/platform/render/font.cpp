// src/platform/render/font.cpp - baking the distance-field atlas with stb_truetype, and laying out text.
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "platform/core/log.h"

namespace platform::render {
namespace {

// Reads one font file, renders a fixed set of glyphs into a one-byte-per-texel distance atlas and
// turns strings into positioned quads that sample it. Font::ui runs bake once; measure and layout
// then only read the atlas size, glyph table and kerning table it filled. Metrics are kept in font
// heights, so one atlas serves all sizes, scaled by the size asked for. layout measures a line to
// align it, then walks it again with a pen, so the two must advance and kern alike.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBakeHeight = 56;   // pixels from descender to ascender in the atlas
constexpr int kPadding = 8;   // texels of distance around each glyph
constexpr unsigned char kOnEdge = 128;
// Tied to the two constants above: 8 texels outside the outline the value is 128 - 8 * 16 = 0,
// just at the padding's edge. An outline can therefore reach 8 / 56, about 0.14 font heights,
// before the field runs out.
constexpr float kValuePerTexel = 16;   // distance-field value change per texel (of 255)
constexpr int kAtlasWidth = 1024;

// The left character fills the high half, so "AV" and "VA" have different keys.
std::uint64_t pairKey(char32_t a, char32_t b) { return (std::uint64_t(a) << 32) | b; }

}   // namespace

// Needs i < s.size(). The lead byte gives the number of continuation bytes and the mask for its
// own bits: E2 80 93 has two, keeps 2 from E2 and builds 0x2013.
char32_t nextCodepoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so a character cut short does not swallow the valid
        // one after it.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

const Font& Font::ui() {
    // A failed bake is kept as well: the file is not tried again in this process.
    static const Font font = [] {
        Font f;
        f.bake();
        return f;
    }();
    return font;
}

namespace {

// Printable ASCII, Latin-1 and the few signs the game's texts use.
std::vector<char32_t> bakedCodepoints() {
    std::vector<char32_t> codepoints;
    for (char32_t c = 32; c < 127; ++c) codepoints.push_back(c);
    for (char32_t c = 160; c < 256; ++c) codepoints.push_back(c);
    for (char32_t c : {U'\u2013', U'\u2014', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2026', U'\u2605',
                       U'\u2713', U'\u2715', U'\u2764', U'\uFFFD'})
        codepoints.push_back(c);
    return codepoints;
}

// `pixels` is allocated by stb_truetype and stays null for a glyph without an outline, such as the
// space; bake frees it once copied.
struct BakedGlyph {
    char32_t cp;
    int w, h, xoff, yoff;
    unsigned char* pixels;
    float advance;
};
struct AtlasSpot {
    int x, y;
};

// Shelf packing, tallest first, into rows `width` wide; `height` becomes the power of two that holds them.
std::vector<AtlasSpot> packShelves(const std::vector<BakedGlyph>& baked, int width, int& height) {
    // Indices are sorted instead of the glyphs, so spots[i] still belongs to baked[i].
    std::vector<int> order(baked.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return baked[a].h > baked[b].h; });
    std::vector<AtlasSpot> spots(baked.size());
    // Starting at 1 and stepping one texel past each glyph keeps neighbours from touching, so
    // filtering at a quad's edge does not pick up another glyph.
    int x = 1, y = 1, shelf = 0;
    for (int i : order) {
        if (!baked[i].pixels) continue;
        if (x + baked[i].w + 1 > width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        spots[i] = {x, y};
        x += baked[i].w + 1;
        shelf = std::max(shelf, baked[i].h);
    }
    // With the last shelf at y = 300 and 70 tall, 371 rows are needed and the height becomes 512.
    height = 1;
    while (height < y + shelf + 1) height *= 2;
    return spots;
}

}   // namespace

void Font::bake() {
    std::ifstream in(kFontFile, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // `info` keeps pointing into `data`, so the buffer must live until the last stbtt call below.
    stbtt_fontinfo info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        log::error(std::string("text: cannot read the font ") + kFontFile + "; text is not drawn");
        return;
    }
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // descent is negative below the baseline, so the difference is the full height.
    const float unitsPerHeight = float(ascent - descent);
    const float scale = kBakeHeight / unitsPerHeight;
    ascent_ = ascent / unitsPerHeight;
    lineHeight_ = (ascent - descent + lineGap) / unitsPerHeight;
    distancePerHeight_ = kValuePerTexel / 255.0f * kBakeHeight;

    std::vector<BakedGlyph> baked;
    for (char32_t cp : bakedCodepoints()) {
        int glyphIndex = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 means the font lacks the character; leaving it out lets glyph() fall back to
        // U+FFFD. The space is kept for its advance.
        if (glyphIndex == 0 && cp != U' ') continue;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphIndex, &advance, &bearing);
        BakedGlyph b{cp, 0, 0, 0, 0, nullptr, advance / unitsPerHeight};
        b.pixels = stbtt_GetGlyphSDF(&info, scale, glyphIndex, kPadding, kOnEdge, kValuePerTexel, &b.w, &b.h, &b.xoff,
                                     &b.yoff);
        baked.push_back(b);
    }

    int height = 1;
    const std::vector<AtlasSpot> spots = packShelves(baked, kAtlasWidth, height);
    atlasWidth_ = kAtlasWidth;
    atlasHeight_ = height;
    // Zero is the farthest-outside value, so the gaps between glyphs draw as empty.
    atlas_.assign(std::size_t(atlasWidth_) * atlasHeight_, 0);

    for (std::size_t i = 0; i < baked.size(); ++i) {
        const BakedGlyph& b = baked[i];
        Glyph g;
        g.advance = b.advance;
        if (b.pixels) {
            for (int row = 0; row < b.h; ++row)
                std::copy_n(b.pixels + row * b.w, b.w, atlas_.begin() + (spots[i].y + row) * atlasWidth_ + spots[i].x);
            g.uv0 = {float(spots[i].x) / atlasWidth_, float(spots[i].y) / atlasHeight_};
            g.uv1 = {float(spots[i].x + b.w) / atlasWidth_, float(spots[i].y + b.h) / atlasHeight_};
            // Offsets are from the pen on the baseline, y down, measured in font heights.
            g.offset0 = Vec2(float(b.xoff), float(b.yoff)) / kBakeHeight;
            g.offset1 = Vec2(float(b.xoff + b.w), float(b.yoff + b.h)) / kBakeHeight;
            stbtt_FreeSDF(b.pixels, nullptr);
        }
        glyphs_[b.cp] = g;
    }
    // Only non-zero ASCII pairs are stored; a pair not found means no kerning.
    for (char32_t a = 32; a < 127; ++a)
        for (char32_t b = 32; b < 127; ++b)
            if (int k = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b)))
                kerning_[pairKey(a, b)] = k / unitsPerHeight;
}

// Null only when U+FFFD is absent too, as after a failed bake.
const Font::Glyph* Font::glyph(char32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;
    it = glyphs_.find(U'\uFFFD');
    return it != glyphs_.end() ? &it->second : nullptr;
}

float Font::measure(std::string_view s, float size) const {
    float widest = 0, line = 0;
    char32_t previous = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = nextCodepoint(s, i);
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            // No stored pair starts with 0, so the first character of a line is never kerned
            // against the line before.
            previous = 0;
            continue;
        }
        if (const Glyph* g = glyph(cp)) {
            if (auto k = kerning_.find(pairKey(previous, cp)); k != kerning_.end()) line += k->second;
            line += g->advance;
        }
        previous = cp;
    }
    return std::max(widest, line) * size;
}

// Appends to `out` without clearing it, while blockSize is always overwritten.
void Font::layout(std::string_view s, float size, TextAlign align, std::vector<PlacedGlyph>& out,
                  Vec2& blockSize) const {
    blockSize = {0, 0};
    if (!ok() || s.empty()) return;
    // Split into lines first so each can be aligned by its own width.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Runs one step past the end to push the last line. "a\n" gives "a" and an empty line, which
    // still adds to the height.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '\n') {
            lines.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    float widest = 0;
    for (auto line : lines) widest = std::max(widest, measure(line, size));
    // The last line counts as one size, not a full line step: three lines at size 20 with a line
    // height of 1.15 give 2 * 23 + 20 = 66.
    blockSize = {widest, (lines.size() - 1) * lineHeight_ * size + size};
    float baseline = ascent_ * size;
    for (auto line : lines) {
        float width = measure(line, size);
        // In a block 100 wide, a line of 60 starts at 0, 40 or 20 for left, right or centre.
        float pen = align == TextAlign::Left ? 0 : align == TextAlign::Right ? widest - width : (widest - width) / 2;
        char32_t previous = 0;
        for (std::size_t i = 0; i < line.size();) {
            char32_t cp = nextCodepoint(line, i);
            const Glyph* g = glyph(cp);
            if (!g) continue;
            if (auto k = kerning_.find(pairKey(previous, cp)); k != kerning_.end()) pen += k->second * size;
            // Glyphs without pixels have equal atlas corners: they emit no quad but still move the
            // pen.
            if (g->uv1.x > g->uv0.x)
                out.push_back(
                    {Vec2(pen, baseline) + g->offset0 * size, Vec2(pen, baseline) + g->offset1 * size, g->uv0, g->uv1});
            pen += g->advance * size;
            previous = cp;
        }
        baseline += lineHeight_ * size;
    }
}

}   // namespace platform::render
