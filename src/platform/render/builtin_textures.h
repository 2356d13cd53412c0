// src/platform/render/builtin_textures.h - the pixels of the textures every frame can name
// without an asset: the road's surface and a checker, RGBA, rows from the top.
#pragma once
#include <cstdint>
#include <vector>

namespace platform::render {

constexpr int kRoadTextureWidth = 128, kRoadTextureHeight = 256, kCheckerTextureSize = 64;

// u across the road, v along it: light edge lines and a dashed centre line on a slightly
// speckled surface, mostly white so the material colour sets the tone.
std::vector<std::uint8_t> roadTexturePixels(int width, int height);
// Squares of 32 pixels, white and light grey.
std::vector<std::uint8_t> checkerTexturePixels(int size);

}   // namespace platform::render
