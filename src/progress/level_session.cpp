/*
 * Resets values in memory only; coins, levels and other saved keys stay.
 */
#include "progress/level_session.h"

#include "progress/progress.h"

namespace marksman::progress {

void ResetSession() {
  session = LevelSession{};
  adsRemoved = false;
  adsRemovedByReward = false;
  rewardWaiting = false;
}

}  // namespace marksman::progress
