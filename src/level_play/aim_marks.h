// The marks the player aims with on the game screen, kept in step with the
// weapon every late frame:
//   - the crosshair's picture is hidden while the scope overlay shows, so the
//     scope's own reticle is the only aim on screen (the level director hides
//     the crosshair object itself on shotgun levels; that is left to it);
//   - a faint ring round the middle of the view shows where a spread weapon's
//     pellets can go: its size is the pellet cone at the view's current field
//     of view, so it grows as the view zooms in.
// Drawing only: nothing here touches the shot or its timing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Camera;
class Canvas;
class Image;
}  // namespace marksman::platform

namespace marksman {

class AimMarks : public platform::Component {
 public:
  /// The crosshair's picture (its object may be switched off by the level director).
  platform::Ref<platform::Image> crossHair;
  /// The scope overlay (GameManager::scopeImg).
  platform::Ref<platform::Image> scopeOverlay;
  /// The spread ring; its object is switched on only for a spread weapon.
  platform::Ref<platform::Image> spreadRing;
  /// The main camera, whose field of view the ring follows.
  platform::Ref<platform::Camera> view;
  /// The canvas the ring is drawn on (its height in reference pixels is the view's height).
  platform::Ref<platform::Canvas> canvas;

  /// Diameter in reference pixels of a cone of `halfAngle` degrees seen by a
  /// view of vertical field `fov` degrees on a canvas `canvasHeight` tall.
  static float RingDiameter(float halfAngle, float fov, float canvasHeight);

  void OnLateFrame() override;
};

}  // namespace marksman
