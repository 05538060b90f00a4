// The camera and weapon animation holder: a slow breathing drift of the view
// (and a quicker bob while the player moves) that the camera control adds to
// the eye position, scaled by the sights control's bob amounts.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class PlayerMover;

class ViewAnimations : public Component {
 public:
  /// Offsets of the eye this frame, metres (x to the side, y up).
  float camPosAnimX = 0.0f;
  float camPosAnimY = 0.0f;
  /// Breathing drift: metres and cycles per second.
  float breathAmount = 0.003f;
  float breathRate = 0.25f;
  /// Bob while moving: metres and steps per second.
  float bobAmount = 0.03f;
  float bobRate = 1.8f;
  /// Read for its moving flag; found on the player object when empty.
  Ref<PlayerMover> mover;

  void OnFrame() override;

 private:
  float phase_ = 0.0f;
  float bobPhase_ = 0.0f;
};

}  // namespace marksman::platform
