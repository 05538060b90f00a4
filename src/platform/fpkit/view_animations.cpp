/*
 * Sums two sine waves into an eye offset: breathing runs whenever time passes, the bob only while
 * the mover reports movement. The result stays in camPosAnimX and camPosAnimY for a reader to
 * apply; no transform is moved here.
 */
#include "platform/fpkit/view_animations.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/fpkit/player_mover.h"
#include "platform/math/interpolate.h"

namespace marksman::platform {

void ViewAnimations::OnFrame() {
  const float dt = Time::Delta();
  if (dt <= 0.0f) return;
  if (!mover) {
    if (Transform* parent = transform().Parent()) mover = parent->gameObject().GetComponentInChildren<PlayerMover>();
  }
  const float tau = glm::two_pi<float>();
  phase_ = Repeat(phase_ + dt * breathRate, 1.0f);
  // Half a sine turn per breath, so x is 0 at both ends of the phase and the wrap from 1 to 0
  // makes no jump.
  float x = std::sin(phase_ * tau * 0.5f) * breathAmount * 0.5f;
  float y = std::sin(phase_ * tau) * breathAmount;
  if (mover && mover->moving) {
    bobPhase_ = Repeat(bobPhase_ + dt * bobRate, 1.0f);
    x += std::sin(bobPhase_ * tau) * bobAmount;
    y += -std::abs(std::sin(bobPhase_ * tau)) * bobAmount;
  } else {
    bobPhase_ = 0.0f;
  }
  camPosAnimX = x;
  camPosAnimY = y;
}

}  // namespace marksman::platform
