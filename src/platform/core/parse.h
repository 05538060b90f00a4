// Reading numbers out of text the player or a tester typed: a driver script,
// a sandbox setting. The whole text must be the number.
#pragma once

#include <optional>
#include <string_view>

namespace marksman::platform {

/// The number `text` spells out in full; nothing when it is empty, has anything
/// after the number, or is not finite.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace marksman::platform
