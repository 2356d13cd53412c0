// src/platform/render/png.cpp - pictures written as PNG files.
#include "platform/render/renderer.h"

#include <stb_image_write.h>

#include "platform/core/output_file.h"

namespace platform::render {

Result<void> writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * height * 4)
        return fail("screenshot " + file.string() + ": no picture to write");
    // Encoded in memory and written here, so a full disk is an error, not an empty file.
    std::string png;
    const auto collect = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(collect, &png, width, height, 4, rgba.data(), width * 4))
        return fail("screenshot " + file.string() + ": the picture cannot be encoded");
    Result<OutputFile> out = OutputFile::open(file, OutputFile::Mode::Replace);
    Result<void> written = out ? out.value().write(png) : Result<void>(Failure{out.error()});
    if (written && out) written = out.value().close();
    if (!written) return fail("screenshot " + written.error());
    return {};
}

}   // namespace platform::render
