// The full-screen test creative a sandbox network shows in place of a real
// advertisement, clearly marked as a test advertisement of its network.
//
// An interstitial can be closed once `closableAfter` seconds have passed (or
// skipped at any time); a rewarded one counts down `rewardSeconds`, then earns
// its reward and can be closed, or is skipped early for nothing. Drawing and
// clicks sit on top of these operations.
#pragma once

#include <optional>
#include <string>

#include "platform/online/sandbox_settings.h"

namespace marksman::platform {

enum class CreativeKind { Interstitial, Rewarded };

/// What a running creative looks like now.
struct CreativeView {
  SandboxNetwork network = SandboxNetwork::AdMob;
  CreativeKind kind = CreativeKind::Interstitial;
  std::string adUnit;
  /// "TEST AD: AdMob interstitial", ...
  std::string title;
  /// Seconds shown so far (real time).
  double shownFor = 0.0;
  /// Seconds until it can be closed (interstitial) or earns its reward (rewarded); 0 once there.
  double secondsLeft = 0.0;
  bool closable = false;
  bool rewarded = false;
};

enum class CreativeAction {
  Close,            ///< the close button: once closable
  Skip,             ///< leave early: no reward
  Complete,         ///< a rewarded one reaches the end of its countdown now
  DestroyActivity,  ///< the ad's screen goes away without a close (the app was sent away)
};

enum class CreativeResult { Done, NothingShown, NotYetClosable, NotRewarded };

std::string_view ToString(CreativeAction action);
std::string_view ToString(CreativeResult result);
std::optional<CreativeAction> ParseCreativeAction(std::string_view text);

}  // namespace marksman::platform
