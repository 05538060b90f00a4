/*
 * Turns a hit on a target into its reaction, its booked points and perhaps a replay. A traced shot
 * enters through ReportWeaponHit, which runs BulletHit and then OfferReplay. That order matters,
 * because BulletHit decides wonLevel_ and OfferReplay reads it. A flying bullet calls BulletHit
 * alone and so starts no replay.
 */
#include "level_play/bullet_detecte.h"

#include "level_play/bullet_camera.h"
#include "level_play/destroy.h"
#include "level_play/explosion.h"
#include "level_play/explsions.h"
#include "level_play/hit_audio.h"
#include "level_play/hit_marker.h"
#include "level_play/manger.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;

void BulletDetecte::BulletHit(std::string_view tagname) {
  GameObject& self = gameObject();
  if (Animator* a = anim_hit.get()) a->Play("backchain");
  if (hitEffect) Engine::Current().Instantiate(*hitEffect, self.transform().Position(), self.transform().Rotation());
  if (tagname == "bottle") {
    if (Explosion* e = GetComponent<Explosion>()) {
      // The bottle is only marked for removal here, so the lines below can still use this object.
      e->showBrokenBottle();
    } else {
      LogWarning("target \"" + self.name() + "\" is tagged bottle but has no Explosion: it cannot break");
    }
    // Nothing else may hit it before it goes at the end of the frame.
    if (Collider* c = GetComponent<Collider>()) c->SetEnabled(false);
  }
  // Wreckables are known by object name, not by tag: renaming the object turns its blast off.
  const bool wreckable = self.name() == "Destroy";
  Explsions* explsions = wreckable ? GetComponent<Explsions>() : nullptr;
  if (wreckable && !explsions) LogWarning("target \"Destroy\" has no Explsions: it cannot explode");
  if (explsions) explsions->StartExplosion();
  if (marksman::Destroy* above = GetComponentInParent<marksman::Destroy>()) above->DestroyAim();
  if (Text* label = instantiateText.get()) label->SetText(std::to_string(GetScore));
  // The player sees every hit at once, whatever the target's size on screen.
  if (HitMarker::Instance) HitMarker::Instance->Show();
  Manger* m = manger.get();
  wonLevel_ = false;
  if (m) {
    // Read before the booking: false here and true afterwards marks the winning hit, while a later
    // hit finds true already and leaves wonLevel_ false.
    const bool reachedBefore = m->TargetReached();
    m->Score_Manage(GetScore);
    wonLevel_ = !reachedBefore && m->TargetReached();
    m->show_Hit_Score(GetScore);
  } else {
    LogWarning("target \"" + self.name() + "\" has no level director: its points are not booked");
  }
  HitAudio::Play(hitSound, m && GetScore > 0);
  // The wreckable takes its blast a second time once its points are booked.
  if (explsions) explsions->StartExplosion();
}

void ReportWeaponHit(const RaycastHit& hit) {
  GameObject& struck = hit.gameObject();
  Log(struck.name());
  BulletDetecte* target = struck.GetComponent<BulletDetecte>();
  if (!target) return;
  target->BulletHit(struck.tag());
  OfferReplay(*target, hit);
}

void OfferReplay(BulletDetecte& target, const RaycastHit& hit) {
  BulletCamera* replay = BulletCamera::Instance.get();
  const Camera* eye = Camera::Main();
  if (!replay || !eye) return;
  Manger* m = target.manger.get();
  // Without a director this stays false, so distance alone earns no replay. With a sniper, a hit
  // at 40 m gives LongShot and one at 39 m gives None unless it wins the level.
  const bool sniper = m && m->Record().Weapon_Type == LevelManager::WeaponType::Sniper;
  replay->ReplayHit(eye->transform().Position(), hit, BulletCamera::ReasonFor(target.wonLevel(), sniper, hit.distance));
}

}  // namespace marksman
