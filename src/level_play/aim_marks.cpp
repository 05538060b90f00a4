/*
 * Each late frame it first settles whether the scope is showing, because that decides the
 * crosshair, the bars and the ring; the ring is then sized from the current weapon's spread and
 * the camera's field of view.
 */
#include "level_play/aim_marks.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "level_play/game_manager.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace marksman {

using namespace platform;

float AimMarks::RingDiameter(float halfAngle, float fov, float canvasHeight) {
  // The clamp keeps the tangent above zero and short of its jump at 90 degrees. With a field of
  // view of 90 this is 1, so a 5 degree half angle on a canvas 1000 tall gives a ring about 87
  // wide.
  const float half = std::tan(glm::radians(std::clamp(fov, 1.0f, 179.0f)) * 0.5f);
  return canvasHeight * std::tan(glm::radians(std::clamp(halfAngle, 0.0f, 30.0f))) / half;
}

void AimMarks::OnLateFrame() {
  const bool scoped = scopeOverlay && scopeOverlay->gameObject().activeInHierarchy();
  if (Image* cross = crossHair.get(); cross && cross->enabled() == scoped) cross->SetEnabled(!scoped);
  if (scoped && canvas) {
    // The lens is a square as tall as the screen; the black bars reach from
    // each side to its edge, whatever the screen's shape.
    const float toLens = -0.5f * canvas->Size().y;
    for (Transform* bar : scopeOverlay->transform().Children()) {
      if (RectTransform* rt = bar->gameObject().GetComponent<RectTransform>()) rt->SetSizeDelta(0, toLens);
    }
  }

  Image* ring = spreadRing.get();
  if (!ring) return;
  WeaponUnit* weapon = GameManager::instance ? GameManager::instance->CurrentWeapon.get() : nullptr;
  const bool spread = weapon && weapon->WeaponCat != 0 && weapon->pellets > 1 && weapon->spreadAngle > 0.0f;
  const bool show = spread && !scoped && view && canvas;
  if (ring->gameObject().activeSelf() != show) ring->gameObject().SetActive(show);
  // Past this point weapon, view and canvas are known to be set.
  if (!show) return;
  const float size = RingDiameter(weapon->spreadAngle, view->fieldOfView, canvas->Size().y);
  ring->GetComponent<RectTransform>()->SetSizeDelta({size, size});
}

}  // namespace marksman
