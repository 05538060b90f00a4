// Writes RGBA8 images as PNG files (stb_image_write).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace marksman::platform {

/// `rgba` holds `height` rows of `width` pixels from the top. Creates the
/// file's folder if needed. False with `error` set when it cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgba, std::string& error);

}  // namespace marksman::platform
