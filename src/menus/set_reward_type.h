// Sits on a rewarded-advertisement button and tells the advertising manager
// what the next rewarded advertisement grants. The button's click runs
// SetCurrentRewardAdType before the handler that starts the advertisement,
// since the reward is chosen from the manager's value when it is granted.
#pragma once

#include "ads_services/ad_types.h"
#include "platform/core/component.h"

namespace marksman {

class SetRewardType : public platform::Component {
 public:
  /// The reward this button's advertisement grants.
  RewardAdType currentRewardAdType = RewardAdType::FixedCoins;

  /// Writes `currentRewardAdType` into the live advertising manager (nothing without one).
  void SetCurrentRewardAdType();
};

}  // namespace marksman
