// Driver scripts: any bytes are parsed into lines or refused with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/driver/script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto lines =
      marksman::platform::ScriptDriver::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!lines && error.empty()) __builtin_trap();
  return 0;
}
