/*
 * Flies by moving its own transform each frame and reports the targets it touches.
 */
#include "level_play/bullet_mover.h"

#include "level_play/bullet_detecte.h"

namespace marksman {

using namespace platform;

void BulletMover::OnStart() { Engine::Current().Destroy(gameObject(), kLifetime); }

void BulletMover::OnFrame() {
  transform().Translate(kForward * speed * Time::Delta(), Space::Self);
}

void BulletMover::OnTriggerEnter(Collider& other) {
  GameObject& touched = other.gameObject();
  Log(touched.name());
  // Told before the layer checks, so points are booked even if this touch destroys the target.
  if (BulletDetecte* target = touched.GetComponent<BulletDetecte>()) target->BulletHit(touched.tag());
  if (touched.layer() == kStopLayer) {
    // Switched off at once, since the object itself lasts until the frame ends.
    if (Collider* own = GetComponent<Collider>()) own->SetEnabled(false);
    Engine::Current().Destroy(gameObject());
  }
  if (touched.layer() == kBreakLayer) Engine::Current().Destroy(touched);
}

}  // namespace marksman
