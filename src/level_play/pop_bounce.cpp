/*
 * Scales a widget along an overshooting curve, restarted by each enable and advanced once per
 * frame.
 */
#include "level_play/pop_bounce.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace marksman {

using namespace platform;

float PopBounce::ScaleAt(float t) {
  if (t >= kSeconds) return 1.0f;
  // An ease that overshoots ("back" easing): about 10% past full size, then home.
  const float x = std::clamp(t / kSeconds, 0.0f, 1.0f) - 1.0f;
  constexpr float kOvershoot = 2.2f;
  // With x running from -1 to 0, eased starts at 0 and peaks near 1.15, a scale of about 1.07.
  const float eased = 1.0f + (kOvershoot + 1.0f) * x * x * x + kOvershoot * x * x;
  return kStartScale + (1.0f - kStartScale) * eased;
}

void PopBounce::OnEnable() {
  age_ = 0.0f;
  transform().SetLocalScale(glm::vec3(ScaleAt(0.0f)));
}

void PopBounce::OnFrame() {
  // Tested before the step is added, so the last step still sets exactly 1.
  if (age_ >= kSeconds) return;
  age_ += Time::UnscaledDelta();
  transform().SetLocalScale(glm::vec3(ScaleAt(age_)));
}

}  // namespace marksman
