/*
 * Turns by an angle scaled to frame time: power 1 over 0.1 s gives 70 degrees.
 */
#include "props/rotor.h"

namespace marksman {

using namespace platform;

void rotor::OnFrame() {
  if (!animationActivated) return;
  float degrees = power * 700.0f * Time::Delta();
  transform().Rotate(kForward, counterclockwise ? -degrees : degrees);
}

}  // namespace marksman
