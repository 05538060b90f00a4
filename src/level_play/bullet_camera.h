// The bullet camera: on the shot that wins the level, and on a sniper's hit
// beyond kSniperDistance, the view rides the bullet from the gun to the target
// and then shows the hit close up in slow motion, for at most kMaxSeconds of
// real time; a tap (or the driver's `bullet-cam skip`) ends it at once.
//
// It is a replay, drawn by a camera of its own over everything else: the shot
// has already happened in full (its points are booked, the target broken) when
// it starts. While it shows, the game's clock is held the way the pause screen
// holds it (time scale 0) and given back as it was when it ends, so every
// timing of the level in game seconds (the end-of-level check 0.85 s after a
// booking, the popup, the tries) runs exactly as it would without it, only
// later in real time. The replay keeps its own clock in real seconds and plays
// the burst and the animators at the target on by hand, slowed down (what they
// show is presentation; no rule reads them).
//
// The player switches it off in the settings (keys::kBulletCam, absent: on).
// It never starts while game time already stands still (a pause or result
// screen), and a pause opened while it shows keeps the clock held after it.
//
// Sits on the game canvas's object, beside the hit marker.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {
class Animator;
class Camera;
class GameObject;
class ScriptDriver;
class ShardBurst;
}  // namespace marksman::platform

namespace marksman {

class BulletCamera : public platform::Component {
 public:
  /// Real seconds the whole sequence lasts at most.
  static constexpr float kMaxSeconds = 1.5f;
  /// A sniper's hit at least this many metres from the eye is replayed.
  static constexpr float kSniperDistance = 40.0f;
  /// How much slower than life the close-up plays the hit.
  static constexpr float kSlowMotion = 0.25f;

  /// The bullet camera of the running game scene (set on creation).
  static platform::Ref<BulletCamera> Instance;

  /// Whether the player's setting lets it show.
  static bool SwitchedOn();
  static void SetSwitchedOn(bool on);

  /// Why a hit is replayed.
  enum class Reason { None, WinningShot, LongShot };
  /// The rule: the winning shot, else a sniper's hit at kSniperDistance or beyond.
  static Reason ReasonFor(bool winsLevel, bool sniper, float distance);

  /// A traced hit of the player's shot, `reason` why it is worth a replay; the
  /// first worthy hit of a shot starts the replay (unless switched off, or game
  /// time stands still already). `eye` is where the shot left from.
  void ReplayHit(const glm::vec3& eye, const platform::RaycastHit& hit, Reason reason);
  /// Ends the replay now and gives the game its clock back.
  void Skip();

  bool showing() const { return showing_; }
  /// Real seconds since the replay started (0 when not showing).
  float elapsed() const { return showing_ ? clock_ : 0.0f; }
  Reason reason() const { return reason_; }
  /// Replays started since the scene loaded.
  int replays() const { return replays_; }

  void OnCreate() override;
  void OnDestroy() override;
  void OnLateFrame() override;

 private:
  void Place();
  void End();
  bool NewPress();

  platform::Ref<platform::GameObject> rig_;
  platform::Ref<platform::GameObject> bullet_;
  platform::Camera* camera_ = nullptr;
  std::vector<platform::Ref<platform::ShardBurst>> bursts_;
  std::vector<platform::Ref<platform::Animator>> animators_;
  glm::vec3 from_{0.0f};
  glm::vec3 to_{0.0f};
  glm::vec3 normal_{0.0f, 0.0f, -1.0f};
  float flightSeconds_ = 0.6f;
  float clock_ = 0.0f;
  float resumeScale_ = 1.0f;
  std::uint64_t startFrame_ = 0;
  std::uint32_t heldPointers_ = 0;
  Reason reason_ = Reason::None;
  bool showing_ = false;
  bool burstsFound_ = false;
  int replays_ = 0;
};

/// Registers `bullet-cam skip|on|off` and the dump's "bulletCam" section
/// (showing, elapsed, reason, replays, switchedOn).
void RegisterBulletCameraDriverCommands(platform::ScriptDriver& driver);

}  // namespace marksman
