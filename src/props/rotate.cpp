/*
 * Accumulates yaw in its own field, overwriting rotation set elsewhere after OnStart.
 */
#include "props/rotate.h"

namespace marksman {

using namespace platform;

void Rotate::OnStart() { angle = transform().EulerAngles(); }

void Rotate::OnFrame() {
  angle.y += Time::Delta() * 100.0f;
  transform().SetEulerAngles(angle);
}

}  // namespace marksman
