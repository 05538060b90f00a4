/*
 * Lowers hit points by a positive, finite amount, stopping at zero; other amounts change nothing.
 */
#include "platform/fpkit/player_status.h"

#include <algorithm>
#include <cmath>

namespace marksman::platform {

void PlayerStatus::ApplyDamage(float amount) {
  if (!(amount > 0.0f) || !std::isfinite(amount)) return;
  hitPoints = std::max(0.0f, hitPoints - amount);
}

}  // namespace marksman::platform
