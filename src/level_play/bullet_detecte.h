// The hit component of a target: told of every shot that reaches the target
// (a traced hit of the player's weapon, or a flying bullet touching it), it
// sets off the target's reaction and books its points with the level director.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {
class Text;
}

namespace marksman {

class Manger;

class BulletDetecte : public platform::Component {
 public:
  enum class PropType : std::int32_t { normal = 0, single = 1 };

  /// Points the target is worth per hit, >= 0.
  std::int32_t GetScore = 0;
  /// Shows the points when the target is hit.
  platform::Ref<platform::Text> instantiateText;
  /// Carried with the target; nothing plays it.
  platform::AudioClipPtr ScoreSound;
  /// Heard beside the player on every hit (glass, steel, wood, body), over the
  /// copy the target's reaction places in the world; none: only that copy.
  platform::AudioClipPtr hitSound;
  /// Where the points are booked.
  platform::Ref<Manger> manger;
  /// Made where the target stands on every hit (sparks off a steel plate); it
  /// sees to its own removal. None: nothing.
  std::shared_ptr<const platform::Prefab> hitEffect;
  /// If set, plays its state "backchain" on every hit.
  platform::Ref<platform::Animator> anim_hit;
  /// Carried with the target; nothing depends on it.
  PropType PropCat = PropType::normal;

  /// The reaction to a hit and the booking of its points; `tagname` is the tag
  /// of the object hit (this target's own).
  void BulletHit(std::string_view tagname);
  /// Whether the last hit was the one that took the level's points to its target.
  bool wonLevel() const { return wonLevel_; }

 private:
  bool wonLevel_ = false;
};

/// The game's addition to the weapon's per-hit routine: logs the name of what
/// was hit and, if it carries a BulletDetecte, tells it of the hit, then offers
/// the hit to the bullet camera (the winning shot, a sniper's long hit).
void ReportWeaponHit(const platform::RaycastHit& hit);

/// Offers the hit `hit` that `target` has just booked to the bullet camera: it
/// replays the shot that won the level and a sniper's long hits.
void OfferReplay(BulletDetecte& target, const platform::RaycastHit& hit);

}  // namespace marksman
