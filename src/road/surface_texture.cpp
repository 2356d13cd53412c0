// src/road/surface_texture.cpp
#include "road/surface_texture.h"

#include <cmath>

namespace road {

platform::render::TexturePixels surfaceTexture() {
    constexpr int rw = 128, rh = 256;
    platform::render::TexturePixels t{rw, rh, std::vector<std::uint8_t>(rw * rh * 4)};
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            float u = (x + 0.5f) / rw, v = (y + 0.5f) / rh;
            std::uint32_t hsh = (x * 73856093u) ^ (y * 19349663u);
            hsh = (hsh ^ (hsh >> 13)) * 0x5bd1e995u;
            float speck = 0.93f + 0.07f * ((hsh >> 8) & 255) / 255.0f;
            bool edge = (u > 0.035f && u < 0.065f) || (u > 0.935f && u < 0.965f);
            bool dash = std::fabs(u - 0.5f) < 0.014f && v < 0.5f;
            float k = edge || dash ? 1.0f : 0.80f * speck;
            std::uint8_t* p = &t.rgba[(y * rw + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(255 * k);
            p[3] = 255;
        }
    return t;
}

}   // namespace road
