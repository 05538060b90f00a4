/*
 * Held keys adjust a polar angle and radius that place the object around its target.
 */
#include "props/camera_behaviour.h"

#include <cmath>

namespace marksman {

using namespace platform;

void cameraBehaviour::OnFrame() {
  const float dt = Time::Delta();
  if (Input().GetKey(LE)) angle -= turningSpeed * dt;
  if (Input().GetKey(RI)) angle += turningSpeed * dt;
  if (Input().GetKey(UP)) radius -= zoomSpeed * dt;
  if (Input().GetKey(DW)) radius += zoomSpeed * dt;
  if (!followThis) return;
  glm::vec3 centre = followThis->transform().Position();
  // Height scales with radius, so zooming keeps the viewing slope: radius 10 sits 5 above the
  // centre.
  transform().SetPosition({centre.x + std::cos(angle) * radius, centre.y + radius * 0.5f,
                           centre.z + std::sin(angle) * radius});
  transform().LookAt(centre);
}

}  // namespace marksman
