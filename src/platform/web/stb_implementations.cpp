// src/platform/web/stb_implementations.cpp - the stb functions themselves. Natively they come
// from Debian's libstb; the browser build has no such library, so it compiles them here once.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
