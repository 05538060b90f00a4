// Moves the whole world back towards the origin when the player strays far
// from it, so far-away positions keep their precision. The camera control
// stops smoothing its follow for an instant after a shift, since the player's
// jump in position is not a real move.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class WorldShift : public Component {
 public:
  /// Game time of the last shift, seconds (long ago at start).
  float lastShiftTime = -1000.0f;
  /// Distance from the origin beyond which the world is shifted, metres (0 never shifts).
  float threshold = 0.0f;

  /// Moves every root object of the loaded scenes by -`offset` now.
  void ShiftWorld(const glm::vec3& offset);
  void OnLateFrame() override;
};

}  // namespace marksman::platform
