// The player's rig for the game scene: the body, the camera root with the
// look control and view animations, the main camera with the player camera,
// and the weapon root with the weapon inventory and its slots.
//
//   PlayerRoot                      (moved to the level's shooting position)
//     PlayerBody   [player layer]   InputMap, PlayerMover, PlayerStatus, SightsControl,
//                                   PlayerBody, capsule; child BodyModel (third person only)
//     CameraRoot                    LookControl, ViewAnimations
//       Main Camera ["MainCamera"]  CameraControl, Animator (camera triggers), AudioListener
//         WeaponCamera              draws the held weapon; hidden under the scope overlay
//     WeaponRoot                    PlayerWeapons, WeaponSway, three AudioSources
//       slot objects                WeaponUnit, Animator, GunViewModel; child Model, and under it
//                                   Mesh (the gun and hands, assets/gun_models.h) with Bolt or
//                                   Pump (the moving action) and Muzzle (flash and smoke)
//
// Slots: 0 empty hands; the shotgun family at 1 and 2; the sniper family from 3
// (3, 4, 5 by default). The first gun of each family is the one a level starts
// with and must win every level of its family; the later ones are bought in
// the gun panel and make hard levels easier.
// Every unit reports its hits to the targets (ReportWeaponHit).
//
// Build the firing control (GameManager) before the rig: it must start
// before the weapon inventory, which shows the weapon it chose.
#pragma once

#include <string>
#include <vector>

#include "level_play/shot_driver_commands.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"

namespace marksman::platform {
class Button;
class Image;
class LookControl;
class PlayerStatus;
class PointerEvents;
class WeaponUnit;
}  // namespace marksman::platform

namespace marksman {

class CameraControl;
class GameManager;
class PlayerWeapons;
class SwipeCamera;

/// One gun of a weapon slot.
struct GunDef {
  std::string name;
  /// 0: sniper (one ray from the view centre); 1: shotgun (a spread of pellets).
  int category = 0;
  int pellets = 1;
  float spreadAngle = 0.0f;  ///< degrees, pellet cone half-angle
  float coreFraction = 0.0f; ///< share of the pellets in the tight core round the aim, 0..1
  float coreAngle = 0.0f;    ///< degrees, the core's half-angle (WeaponUnit::coreAngle)
  int bulletsPerClip = 5;
  int bulletsToReload = 5;   ///< fewer than the clip: loaded a few at a time
  int ammo = 60;
  float reloadTime = 1.6f;   ///< seconds
  float fireInterval = 0.8f; ///< seconds
  /// Degrees the view kicks up per shot (WeaponUnit::recoil), 0..6: heavier guns kick more.
  float recoil = 3.0f;
  float zoomFov = 12.0f;     ///< degrees while the scope is up
  float range = 1000.0f;     ///< metres
  float hitForce = 3.0f;     ///< newton-seconds pushed into what the shot hits
  /// Playback speed of the family's shot sound: below 1 deeper and longer, above 1 sharper.
  float soundPitch = 1.0f;
  /// Which build of the family the model and the panel's picture show, 0..2.
  int look = 0;
};

struct PlayerRigDef {
  /// Guns of the shotgun family, slots 1 and 2.
  std::vector<GunDef> shotguns = DefaultShotguns();
  /// Guns of the sniper family, from slot 3.
  std::vector<GunDef> snipers = DefaultSnipers();
  /// Eye height above the feet, metres.
  float eyeHeight = 1.6f;

  static std::vector<GunDef> DefaultShotguns();
  static std::vector<GunDef> DefaultSnipers();
};

/// What the builder made, for the rest of the scene's set-up.
struct PlayerRig {
  platform::GameObject* root = nullptr;          ///< "PlayerRoot"
  platform::GameObject* body = nullptr;          ///< "PlayerBody"
  platform::GameObject* cameraRoot = nullptr;    ///< "CameraRoot"
  platform::GameObject* mainCamera = nullptr;    ///< "Main Camera"
  platform::GameObject* weaponCamera = nullptr;  ///< "WeaponCamera" (GameManager.weaponcamera)
  platform::GameObject* weaponRoot = nullptr;    ///< "WeaponRoot"
  std::vector<platform::GameObject*> slots;      ///< index = slot number
  PlayerWeapons* weapons = nullptr;              ///< GameManager.FpsWeapon
  CameraControl* camera = nullptr;
  platform::LookControl* look = nullptr;
  platform::PlayerStatus* status = nullptr;
};

/// Slots of the families in a rig built with `def`.
inline constexpr int kEmptyHandsSlot = 0;
inline constexpr int kShotgunSlot = 1;
inline constexpr int kSniperSlot = 3;

/// The shot sound of `gun`: the family's clip, played at the gun's pitch.
platform::AudioClipPtr GunShotSound(const GunDef& gun);

/// Builds the rig at the origin of `scene` (the level director moves "PlayerRoot").
PlayerRig BuildPlayerRig(platform::Scene& scene, const PlayerRigDef& def = {});

/// Object names of the firing widgets (the driver's `fire` presses kFireControlName,
/// declared with the driver's commands).
inline constexpr const char* kCancelButtonName = "CancelButton";
inline constexpr const char* kScopeOverlayName = "ScopeOverlay";
inline constexpr const char* kSwipeHandleName = "SwipeHandle";

/// The firing widgets on the game scene's canvas.
struct FiringControls {
  /// Held: the axis "Fire1" reads 1; lifted (or the finger taken away): 0.
  platform::PointerEvents* fireButton = nullptr;
  /// Bound to GameManager::OnCancel; shown by the firing control while a shot is ready.
  platform::Button* cancelButton = nullptr;
  /// The scope picture over the whole screen; takes no touches.
  platform::Image* scopeOverlay = nullptr;
  /// The drag handle: dragging it turns the view and it follows the finger.
  SwipeCamera* swipeHandle = nullptr;
};

/// Builds the fire button, the cancel button, the scope overlay and the drag
/// handle on `canvas` and hands them to `control` (scopeImg, cancelButton).
/// The overlay is made first, so the buttons are drawn, and touched, over it.
FiringControls BuildFiringControls(platform::GameObject& canvas, GameManager& control);

}  // namespace marksman
