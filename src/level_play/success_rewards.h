// What the success screen shows the player for the win: the coins it earned
// ("+35") counting up into the balance, and one to three stars for the tries
// left. Only shows: the coins are booked by the level's end, not here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace marksman::platform {
class Image;
class Text;
}  // namespace marksman::platform

namespace marksman {

class GUIManager;

class SuccessRewards : public platform::Component {
 public:
  /// Seconds of real time the balance takes to count up (the screen stops game time).
  static constexpr float kCountSeconds = 1.0f;

  /// Stars for a win with `triesLeft` of `tries` shots unused: 3 with two
  /// thirds or more left, 2 with a third or more, else 1. `tries` >= 1.
  static int StarsFor(int triesLeft, int tries);

  // Scene values.
  platform::Ref<GUIManager> screens;
  platform::Ref<platform::Text> earnedText;
  platform::Ref<platform::Text> balanceText;
  std::array<platform::Ref<platform::Image>, 3> stars;

  void OnEnable() override;

  /// What the screen shows now (tests).
  int earned() const { return earned_; }
  int starsShown() const { return stars_; }
  std::int32_t shownBalance() const { return shown_; }

 private:
  platform::Routine CountUp(std::int32_t from, std::int32_t to);
  void ShowBalance(std::int32_t value);

  int earned_ = 0;
  int stars_ = 0;
  std::int32_t shown_ = 0;
};

}  // namespace marksman
