#include "platform/device/frame_cap.h"

#include <string>

#include "platform/core/log.h"

namespace marksman::platform {

int FrameCapFromSetting(std::optional<std::int32_t> stored) {
  static std::optional<std::int32_t> lastToldBad;
  if (!stored) return kFrameCapHigh;
  if (*stored == kFrameCapLow || *stored == kFrameCapHigh) return *stored;
  if (lastToldBad != stored) {
    LogWarning("settings: \"FrameCap\" is " + std::to_string(*stored) + ", must be 30 or 60; using 60");
    lastToldBad = stored;
  }
  return kFrameCapHigh;
}

FramePacer::Clock::time_point FramePacer::NextFrameAt(Clock::time_point now, int cap) {
  if (cap <= 0) {
    last_.reset();
    return now;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
  // The first frame, a new cap, or a frame that took longer than a beat:
  // the next one begins now, and the beat counts on from there.
  Clock::time_point next = now;
  if (last_ && cap == cap_ && *last_ + period > now) next = *last_ + period;
  last_ = next;
  cap_ = cap;
  return next;
}

}  // namespace marksman::platform
