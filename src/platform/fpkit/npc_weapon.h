// An NPC's gun. Fire() sends one bullet from the NPC's eye towards an aim
// point, a little off by `inaccuracy`: the first collider it meets that is not
// the NPC's own takes the hit, and an NPC hit (any object below a health
// component) loses `damage` hit points. A tracer (a thin streak from the
// muzzle to where the bullet stopped) shows for `tracerSeconds`, and the shot
// sounds from the NPC.
//
// The bullet never touches the player: the player's layer is left out of
// `hitMask`, so an NPC's shot cannot end a level or hurt the player.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {

class NpcWeapon : public Component {
 public:
  /// Hit points a hit takes, >= 0. Usually 20.
  float damage = 20.0f;
  /// Longest shot, metres. NPCs only shoot within their shooting range (15), so 40 is plenty.
  float range = 40.0f;
  /// Half-angle of the cone the bullet leaves in, degrees 0..10: an NPC does not always hit.
  float inaccuracy = 1.0f;
  /// Layers the bullet can hit: everything but the player and ignored colliders.
  LayerMask hitMask = kShotMask;
  /// Where the tracer starts (the gun's muzzle); the NPC's eye when empty.
  Ref<GameObject> muzzle;
  /// The streak shown along each shot: a thin object along its local +Z,
  /// 1 m long at scale 1; it is placed, stretched and shown by Fire().
  Ref<GameObject> tracer;
  /// Seconds the tracer shows, > 0.
  float tracerSeconds = 0.06f;
  /// Plays the shot; made on create when empty (3D, heard over a level).
  Ref<AudioSource> audio;
  AudioClipPtr fireSound;
  /// Volume of the shot on `audio`, 0..1.
  float fireVolume = 0.8f;

  /// Fires one bullet from `from` towards `aimPoint` (world). Returns what it hit, if anything.
  const RaycastHit* Fire(const glm::vec3& from, const glm::vec3& aimPoint);

  /// Shots fired so far, and the game time of the last one (-16 before any).
  int shotsFired() const { return shotsFired_; }
  float lastFireTime() const { return lastFireTime_; }
  /// Where the last shot's bullet stopped (its hit, or the end of its range).
  const glm::vec3& lastShotEnd() const { return lastEnd_; }
  /// The object the last shot hit; none when it hit nothing.
  GameObject* lastHitObject() const { return lastHit_.get(); }

  void OnCreate() override;
  void OnFrame() override;

 private:
  void ShowTracer(const glm::vec3& from, const glm::vec3& to);

  std::vector<RaycastHit> hits_;
  RaycastHit hit_;
  int shotsFired_ = 0;
  float lastFireTime_ = -16.0f;
  float tracerUntil_ = -16.0f;
  glm::vec3 lastEnd_{0.0f};
  Ref<GameObject> lastHit_;
};

}  // namespace marksman::platform
