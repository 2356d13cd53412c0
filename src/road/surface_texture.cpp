// src/road/surface_texture.cpp
#include "road/surface_texture.h"

#include <cmath>

namespace road {

platform::render::TexturePixels surfaceTexture() {
    constexpr int rw = 128, rh = 256;
    platform::render::TexturePixels t{rw, rh, std::vector<std::uint8_t>(rw * rh * 4)};
    // Made at every start, so the lines are found once per column, the centre's dashes once per
    // row and the shade of each of the 256 speckles once; a pixel is its hash and a look-up.
    bool edge[rw], centre[rw];
    for (int x = 0; x < rw; ++x) {
        const float u = (x + 0.5f) / rw;
        edge[x] = (u > 0.035f && u < 0.065f) || (u > 0.935f && u < 0.965f);
        centre[x] = std::fabs(u - 0.5f) < 0.014f;
    }
    std::uint8_t shade[256];
    for (int s = 0; s < 256; ++s) {
        const float speck = 0.93f + 0.07f * s / 255.0f;
        shade[s] = static_cast<std::uint8_t>(255 * (0.80f * speck));
    }
    for (int y = 0; y < rh; ++y) {
        const bool dashed = (y + 0.5f) / rh < 0.5f;
        std::uint8_t* p = &t.rgba[y * rw * 4];
        for (int x = 0; x < rw; ++x, p += 4) {
            std::uint32_t hsh = (x * 73856093u) ^ (y * 19349663u);
            hsh = (hsh ^ (hsh >> 13)) * 0x5bd1e995u;
            p[0] = p[1] = p[2] = edge[x] || (centre[x] && dashed) ? 255 : shade[(hsh >> 8) & 255];
            p[3] = 255;
        }
    }
    return t;
}

}   // namespace road
