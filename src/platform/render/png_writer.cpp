/*
 * Wraps stb_image_write's PNG encoder, compiled into this file with static linkage, so that folder
 * creation and each failure end in a message for the caller.
 */
#include "platform/render/png_writer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace marksman::platform {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgba, std::string& error) {
  if (width <= 0 || height <= 0 || !rgba) {
    error = "nothing to write";
    return false;
  }
  std::error_code ec;
  // A bare file name has no parent, so `ec` stays clear and the check below passes.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Rows are tightly packed, 4 bytes a pixel; a zero result means failure.
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba, width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace marksman::platform
