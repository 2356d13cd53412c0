// src/road/surface_texture.h - the road's surface picture, made in code: materials name it "road".
#pragma once
#include "platform/render/texture_library.h"

namespace road {

// u across the road, v along it: light edge lines and a dashed centre line on a slightly speckled
// surface, mostly white so the material's colour sets the tone. 128 x 256, repeating, mipmapped.
platform::render::TexturePixels surfaceTexture();

}   // namespace road
