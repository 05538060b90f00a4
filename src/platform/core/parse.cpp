/*
 * Converts text to a double with strtod, accepting it only when every character was used.
 */
#include "platform/core/parse.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace marksman::platform {

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string s(text);  // strtod needs the terminating zero
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // "12x" stops at the x and "1e999" overflows to infinity; both give nothing.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace marksman::platform
