// Remote configuration values arrive as text and are read as integers and bools.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/online/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using marksman::platform::ConfigValue;
  ConfigValue value(std::string(reinterpret_cast<const char*>(data), size),
                    marksman::platform::ValueSource::RemoteValue);
  auto asLong = value.TryLong();
  // A number read back must spell the same value.
  if (asLong && ConfigValue(std::to_string(*asLong), value.Source()).TryLong() != asLong) __builtin_trap();
  (void)value.TryBoolean();
  // The priority keeps the low 16 bits of whatever came.
  (void)static_cast<std::int16_t>(value.LongValue() & 0xffff);
  return 0;
}
