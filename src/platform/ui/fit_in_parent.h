// Keeps a card designed for 16:9 whole on every screen shape: each frame it
// shrinks its object (uniformly, never above its own size) to fit its
// parent's rectangle less `insets`, and centres it in what is left. Under a
// canvas root the parent's rectangle is the safe area, so a card fitted this
// way stays clear of a notch at 4:3 as at 21:9; the insets keep it off bands
// the game uses itself (the coin balance, the bottom banner).
//
// For a pinned object (both anchors at one point): its size is its sizeDelta.
// The layout sees a new shape one frame late, like any change made in a hook.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class FitInParent : public Component {
 public:
  /// Reference pixels kept free inside the parent: left, top, right, bottom (each >= 0).
  glm::vec4 insets{0.0f};

  void OnLateFrame() override;
};

}  // namespace marksman::platform
