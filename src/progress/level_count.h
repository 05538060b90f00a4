// How many levels the game has and the index of the last one. Every screen
// that counts levels, steps to the next one or tests "all levels open" reads
// these two numbers.
#pragma once

namespace marksman {

/// Levels in the game: records, shooting positions, props groups and buttons, one each.
inline constexpr int kLevelCount = 100;
/// Index of the last level; "Level" holding it means every level is open.
inline constexpr int kLastLevel = kLevelCount - 1;

}  // namespace marksman
