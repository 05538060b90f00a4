/*
 * Passes the touched object's own tag to its target component before the bullet can switch itself
 * off, then resets the time scale whatever was touched.
 */
#include "level_play/shoot.h"

#include "level_play/bullet_detecte.h"

namespace marksman {

using namespace platform;

void Shoot::OnTriggerEnter(Collider& other) {
  GameObject& touched = other.gameObject();
  if (BulletDetecte* target = touched.GetComponent<BulletDetecte>()) target->BulletHit(touched.tag());
  if (touched.layer() == kStopLayer) gameObject().SetActive(false);
  Time::SetScale(1.0f);
}

}  // namespace marksman
