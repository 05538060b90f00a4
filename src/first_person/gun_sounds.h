// The sounds of one of the player's guns, on the gun's slot object beside its
// WeaponUnit: a shot picked from the gun's variants for every shot (never the
// same one twice running), the bolt or the pump cycling after it, the sights
// coming up and going down, and the dry click of a try with nothing loaded.
//
// The shot itself still plays from WeaponUnit::Fire, at once; this component
// hands the weapon the variant for its next shot. The bolt and pump start at
// the times in gun_cycle.h, counted in game seconds from the shot, as the
// view model's hand does. Everything plays on the weapon's own channel, so
// the saved "Sound" volume and the pause apply.
#pragma once

#include <string>

#include "assets/game_clips.h"
#include "platform/core/engine.h"
#include "platform/fpkit/weapon_unit.h"

namespace marksman {

class GunSounds : public platform::Component {
 public:
  GunSounds() = default;
  /// `gun` is the gun's name in the shop; `category` 0 for a rifle, else a shotgun.
  GunSounds(std::string gun, int category) : gunName(std::move(gun)), weaponCategory(category) {}

  std::string gunName;
  int weaponCategory = 0;
  /// The weapon whose shots are heard; the WeaponUnit on this object when empty.
  platform::Ref<platform::WeaponUnit> unit;

  void OnStart() override;
  void OnFrame() override;
  void OnDisable() override;

  /// The shot variant the next shot plays, 0..kShotVariants-1 (tests).
  int nextVariant() const { return next_; }
  /// Game time at which the bolt or pump will sound, < 0 when none is due.
  float cycleAt() const { return cycleAt_; }

 private:
  void Play(const platform::AudioClipPtr& clip) const;
  void PickNext();

  const GameClips::GunSet* set_ = nullptr;
  int next_ = 0;
  std::uint32_t pick_ = 0x2545F491u;
  int lastBullets_ = -1;
  float lastShotTime_ = -1e9f;
  float cycleAt_ = -1.0f;
  bool zoomed_ = false;
  bool fireHeld_ = false;
};

}  // namespace marksman
