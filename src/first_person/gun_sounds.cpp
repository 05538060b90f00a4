#include "first_person/gun_sounds.h"

#include "first_person/gun_cycle.h"
#include "platform/fpkit/player_status.h"

namespace marksman {

using namespace platform;

void GunSounds::OnStart() {
  if (!unit) unit = GetComponent<WeaponUnit>();
  WeaponUnit* u = unit.get();
  if (!u) return;
  const GameClips& clips = GameClips::Shared();
  set_ = &clips.GunSounds(gunName, weaponCategory);
  u->emptySound = clips.emptyClick;
  // Each gun starts its own way through its variants.
  for (char c : gunName) pick_ = pick_ * 31u + static_cast<unsigned char>(c);
  PickNext();
  lastBullets_ = u->bulletsLeft;
  lastShotTime_ = u->releaseTimer;
}

void GunSounds::PickNext() {
  if (!set_ || set_->shots.empty()) return;
  WeaponUnit* u = unit.get();
  const int count = static_cast<int>(set_->shots.size());
  // A small generator of its own: the game's seeded random stays the shot's (the pellets' spread).
  pick_ ^= pick_ << 13;
  pick_ ^= pick_ >> 17;
  pick_ ^= pick_ << 5;
  const int step = 1 + static_cast<int>(pick_ % static_cast<std::uint32_t>(count > 1 ? count - 1 : 1));
  next_ = count > 1 ? (next_ + step) % count : 0;
  if (u) u->fireSound = set_->shots[static_cast<std::size_t>(next_)];
}

void GunSounds::Play(const AudioClipPtr& clip) const {
  const WeaponUnit* u = unit.get();
  if (!u || !clip) return;
  if (AudioSource* channel = u->audio.get(); channel && channel->IsActiveAndEnabled()) channel->PlayOneShot(clip);
}

void GunSounds::OnFrame() {
  WeaponUnit* u = unit.get();
  if (!u || !set_) return;
  const float now = Time::Now();
  // A shot: the weapon stamps its time on the release. A reload only adds rounds.
  if (u->releaseTimer != lastShotTime_ && u->bulletsLeft < lastBullets_) {
    lastShotTime_ = u->releaseTimer;
    cycleAt_ = u->releaseTimer + (set_->category == 0 ? gun_cycle::kBoltStart : gun_cycle::kPumpStart);
    PickNext();
  }
  lastBullets_ = u->bulletsLeft;
  if (cycleAt_ >= 0.0f && now >= cycleAt_) {
    cycleAt_ = -1.0f;
    Play(set_->cycle);
  }

  const GameClips& clips = GameClips::Shared();
  const PlayerStatus* status = u->PlayerStatusComponent.get();
  const bool zoomed = status && status->zoomed;
  if (zoomed != zoomed_) Play(zoomed ? clips.scopeIn : clips.scopeOut);
  zoomed_ = zoomed;

  // A press with nothing loaded raises no sights and fires nothing: the dry
  // click says so.
  const bool held = Engine::Current().input().GetAxis("Fire1") != 0.0f;
  if (held && !fireHeld_ && u->bulletsLeft < 1) Play(clips.emptyClick);
  fireHeld_ = held;
}

void GunSounds::OnDisable() {
  // A gun put away mid-cycle does not rack in the next one's hands.
  cycleAt_ = -1.0f;
  zoomed_ = false;
  fireHeld_ = false;
}

}  // namespace marksman
