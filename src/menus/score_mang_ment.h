// The coin display: shows the player's coins (the saved "Total_Score") in
// any number of labels, every frame, and gives a new player the starting
// coins. The scene's first live copy is `Instance`, which the reward code of
// both scenes refreshes after changing the coins.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman {

class ScoreMangMent : public platform::Component {
 public:
  /// Coins of a player who has never played.
  static constexpr std::int32_t kStartingCoins = 100;

  /// The scene's coin display; replaced by the next scene's copy once this one is gone.
  static platform::Ref<ScoreMangMent> Instance;

  /// Objects each carrying (on themselves) a rich text label that shows the coins.
  std::vector<platform::Ref<platform::GameObject>> ScoreText;

  void OnStart() override;
  void OnFrame() override;

  /// Sets every `ScoreText` label to the saved "Total_Score" in decimal.
  void ScoreShow();
};

}  // namespace marksman
