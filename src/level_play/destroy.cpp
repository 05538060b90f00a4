/*
 * Flags the collapse on the carrier's animator; further hits simply set the same bool to true
 * again.
 */
#include "level_play/destroy.h"

#include "platform/anim/animator.h"

namespace marksman {

using namespace platform;

void Destroy::DestroyAim() {
  Animator* animator = GetComponent<Animator>();
  if (!animator) {
    LogWarning("\"" + gameObject().name() + "\" has no animator to play its collapse");
    return;
  }
  animator->SetBool("Destroy", true);
}

}  // namespace marksman
