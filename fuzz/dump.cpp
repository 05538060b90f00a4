// The driver's dump: store keys and log lines of any bytes still print as one
// line of valid JSON.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marksman::platform;
  Engine engineOwner{EngineConfig{}};  // an in-memory store
  Engine* engine = &engineOwner;
  std::string text(reinterpret_cast<const char*>(data), size);
  engine->store().SetInt(text, 1);
  Log(text);
  std::ostringstream out, err;
  ScriptDriver driver(*engine, out, err);
  if (!driver.Load("dump\n", "fuzz")) __builtin_trap();
  while (driver.Advance() == ScriptDriver::Status::Running) engine->Frame(1.0 / 60.0);
  std::string line = out.str();
  if (!nlohmann::json::accept(line)) __builtin_trap();
  return 0;
}
