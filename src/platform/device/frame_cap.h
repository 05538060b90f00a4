// The frame cap: how many frames a second the window draws at most, 30 or 60.
// 30 halves the GPU's work, which a phone repays in battery and heat; the
// game's rules run on seconds, so nothing plays differently at 30.
//
// The pacer spaces frames on the real clock: after each frame it says until
// when to wait. A frame that ran late starts a fresh beat instead of being
// followed by a burst of short ones. Only the window's real-clock loop waits:
// headless and scripted runs step a fixed frame time and never sleep.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace marksman::platform {

/// The caps the game offers, frames per second.
inline constexpr int kFrameCapLow = 30;
inline constexpr int kFrameCapHigh = 60;

/// The cap a stored setting asks for: 30 or 60; absent gives 60, any other
/// value gives 60 and one log line naming it (logged again only when it changes).
int FrameCapFromSetting(std::optional<std::int32_t> stored);

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  /// A frame ended at `now`; returns the moment the next one may begin, at
  /// most `cap` frames a second (cap <= 0: no wait, `now` is returned).
  Clock::time_point NextFrameAt(Clock::time_point now, int cap);

 private:
  std::optional<Clock::time_point> last_;  // when the frame that just ended could begin
  int cap_ = 0;
};

}  // namespace marksman::platform
