/*
 * Copies this button's reward type into the live advertising manager, replacing the earlier value.
 */
#include "menus/set_reward_type.h"

#include "ads_services/ads_manager.h"

namespace marksman {

void SetRewardType::SetCurrentRewardAdType() {
  if (!AdsManager::Instance.alive()) return;
  AdsManager::Instance->currentRewardAdType = currentRewardAdType;
}

}  // namespace marksman
