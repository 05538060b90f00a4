// The level session: the values the menu and the game scene hand to each
// other, and the game scene's components to each other, while the player
// moves between levels. They outlive scene loads and start at zero, false or
// none. The components keep their own names for them (`Manger::Level_No`,
// `GameManager::BULLETSLeft`, ...), which refer into this one session, so a
// single reset puts a whole run back to its start.
#pragma once

#include <cstdint>

namespace marksman::progress {

struct LevelSession {
  /// Index of the level being played or about to be played, 0..kLastLevel.
  std::int32_t levelNo = 0;
  /// Points collected by the hit-score popup now on screen.
  std::int32_t oneshotScore = 0;
  /// Shots left in the current level; 0 or less means out of tries.
  std::int32_t bulletsLeft = 0;
  /// The current press on the fire control was cancelled; no shot until the fire input reads 0.
  bool fireCanceled = false;
  /// The level grid has labelled its buttons since it was last told to.
  bool levelGridLabelled = false;
  /// Scrollbar position (0..1) the level grid opens at.
  float levelGridScroll = 0.0f;
};

/// The one session of this process.
inline LevelSession session{};

/// Puts the session and the advertising flags back to their start values.
/// The game's full reset (`ResetGameSession`, scenes/game_session.h) calls it
/// together with the statics of the advertising and online code.
void ResetSession();

}  // namespace marksman::progress
