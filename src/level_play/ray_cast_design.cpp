/*
 * Pressing F while this object's forward ray hits something within kRange spawns a bullet at
 * Aim_Point.
 */
#include "level_play/ray_cast_design.h"

#include "level_play/bullet_move.h"
#include "platform/physics/physics_world.h"

namespace marksman {

using namespace platform;

void RayCastDesign::OnFrame() {
  auto hit = Physics::Raycast(transform().Position(), transform().Forward(), kRange);
  if (!hit || !Engine::Current().input().GetKeyDown("F")) return;
  if (!Bullet_Object || !Aim_Point) {
    LogWarning("test shooter \"" + gameObject().name() + "\" has no bullet or aim point");
    return;
  }
  Log("Go");
  GameObject& bullet =
      Engine::Current().Instantiate(*Bullet_Object, Aim_Point->transform().Position(), glm::quat(1, 0, 0, 0));
  // The hit point comes from this object's own ray, not from Aim_Point; a bullet without a
  // BulletMove is spawned but given no target.
  if (BulletMove* move = bullet.GetComponentInChildren<BulletMove>()) move->hitpoint = hit->point;
}

}  // namespace marksman
