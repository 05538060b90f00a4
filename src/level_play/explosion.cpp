/*
 * Puts the broken template at the bottle's position and rotation; without a template the bottle
 * still goes, after a warning.
 */
#include "level_play/explosion.h"

namespace marksman {

using namespace platform;

void Explosion::showBrokenBottle() {
  Engine& engine = Engine::Current();
  if (DestroyObject) {
    engine.Instantiate(*DestroyObject, transform().Position(), transform().Rotation());
  } else {
    LogWarning("bottle \"" + gameObject().name() + "\" has no broken template");
  }
  engine.Destroy(gameObject());
}

}  // namespace marksman
