// The screens of "MainScene" on its canvas: score bar, bullet icons, the
// hit-score popup, pause, success and failure screens, the remove-ads offer,
// the advertisement notice, the blockers and the level intro, wired to the
// screen controller on `controller`'s object.
#pragma once

#include "platform/core/engine.h"
#include "scenes/player_rig.h"

namespace marksman {

class GameManager;
class GUIManager;
class Manger;

/// Most shots any level allows (20), plus the one past the last that set-up empties.
inline constexpr int kBulletIcons = 21;

struct GameScreens {
  platform::GameObject* canvas = nullptr;
  platform::GameObject* crossHair = nullptr;
  /// The faint ring of a spread weapon's pellets (shown by AimMarks).
  platform::Image* spreadRing = nullptr;
  platform::GameObject* intro = nullptr;
  platform::GameObject* loadingPanel = nullptr;
};

/// Builds the canvas and fills the scene values of the screen controller and
/// of the firing control (its overlays, the gun panel for the guns of `guns`,
/// the information panel).
GameScreens BuildGameScreens(platform::Scene& scene, GUIManager& gui, Manger& director, GameManager& shots,
                             const PlayerRigDef& guns = {});

}  // namespace marksman
