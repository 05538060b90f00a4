/*
 * Turns about the enabled axes one after another, X then Y then Z; the order affects the combined
 * rotation.
 */
#include "props/rotatr.h"

namespace marksman {

using namespace platform;

void Rotatr::OnPhysicsStep() {
  const float step = Time::Delta();
  if (x) transform().Rotate(kRight, step * Rotation_Value.x);
  if (y) transform().Rotate(kUp, step * Rotation_Value.y);
  if (z) transform().Rotate(kForward, step * Rotation_Value.z);
}

}  // namespace marksman
