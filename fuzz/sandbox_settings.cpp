// The sandbox settings file: any bytes give settings (the built-in ones at worst).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/online/sandbox_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marksman::platform::ParseSandboxSettings(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  return 0;
}
