// The level file: any bytes give a catalog or an error line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "level_play/level_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto catalog = marksman::LevelCatalog::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", error);
  if (!catalog && error.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
