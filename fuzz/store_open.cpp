// Opening saved progress from any bytes: the store opens (fresh or moved
// aside), takes a set, and reads it back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/store/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = fs::temp_directory_path() / ("marksman-fuzz-store-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = dir / "progress.db";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    marksman::platform::KeyValueStore store(file);
    (void)store.TypedEntries();
    store.SetInt("Total_Score", 140);
    if (store.GetInt("Total_Score") != 140) __builtin_trap();
  }
  fs::remove_all(dir, ec);
  return 0;
}
