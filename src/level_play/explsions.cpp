/*
 * Passes a blast to the WreckableProp on the same object; each call applies the full damage again,
 * with no once-only guard.
 */
#include "level_play/explsions.h"

#include "platform/fpkit/wreckable_prop.h"

namespace marksman {

using namespace platform;

void Explsions::StartExplosion() {
  WreckableProp* prop = GetComponent<WreckableProp>();
  if (!prop) {
    LogWarning("\"" + gameObject().name() + "\" has no WreckableProp to explode");
    return;
  }
  prop->ApplyDamage(kBlastDamage);
}

}  // namespace marksman
