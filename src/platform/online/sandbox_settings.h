// The settings of the sandbox back ends: per ad network and ad kind a fill
// rate, a load latency and a failure message; each network's initialisation;
// the test creatives' timing; the online services' dependency status, fetch
// outcome and the server's remote values; a seed.
//
// Every setting is addressed as NETWORK KIND FIELD, the same in the settings
// file (data/sandbox.json: {"admob": {"banner": {"fill": 0.5}}}) and in the
// driver's `sandbox NETWORK KIND FIELD VALUE` command:
//
//   admob|facebook|unity   init                  latency S | outcome ok|failed | error NAME | message TEXT
//   admob|facebook|unity   banner|mediumrect|interstitial|rewarded|rewardedinterstitial
//                                                fill 0..1 | latency S | failure TEXT
//   unity                  rewarded              units A,B  (ad units served as rewarded videos)
//   creative               interstitial          closable-after S
//   creative               rewarded              seconds S
//   creative               any                   auto-close on|off
//   firebase               dependencies          status NAME | latency S
//   firebase               fetch                 outcome success|pending|throttled|error|invalid |
//                                                latency S | throttled-until ISO-8601
//   firebase               activate              latency S
//   firebase               remote                KEY VALUE  (VALUE "none" or null: the server lacks KEY)
//   billing                service|PRODUCT       see platform/billing/sandbox_billing_settings.h
//
// Top level of the file only: "seed" (an integer) and "lockstep" (a bool).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/billing/sandbox_billing_settings.h"
#include "platform/device/device_info.h"
#include "platform/online/firebase_app.h"

namespace marksman::platform {

enum class SandboxNetwork { AdMob = 0, AudienceNetwork = 1, UnityAds = 2 };
enum class SandboxAdKind { Banner = 0, MediumRect = 1, Interstitial = 2, Rewarded = 3, RewardedInterstitial = 4 };
inline constexpr int kSandboxNetworks = 3;
inline constexpr int kSandboxAdKinds = 5;

std::string_view ToString(SandboxNetwork network);
/// The name a test creative shows: "AdMob", "Facebook Audience Network", "Unity Ads".
std::string_view DisplayName(SandboxNetwork network);
std::string_view ToString(SandboxAdKind kind);

enum class FetchOutcome { Success, Pending, Throttled, Error, Invalid };
std::string_view ToString(FetchOutcome outcome);

struct AdKindSettings {
  /// Share of loads that fill, 0..1.
  double fill = 1.0;
  /// Seconds of real time a load takes, >= 0.
  double latency = 0.5;
  /// The message a load that does not fill reports.
  std::string failure = "No fill.";
};

struct NetworkInitSettings {
  double latency = 0.3;  ///< seconds
  bool succeed = true;
  /// Unity Ads' error name on failure: UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED.
  std::string error = "INTERNAL_ERROR";
  std::string message = "Initialization failed (sandbox).";
};

struct NetworkSettings {
  NetworkInitSettings init;
  std::array<AdKindSettings, kSandboxAdKinds> kinds;
};

struct CreativeSettings {
  /// Seconds before an interstitial can be closed.
  double interstitialClosableAfter = 2.0;
  /// Seconds a rewarded advertisement counts down before it earns its reward.
  double rewardedSeconds = 5.0;
  /// Close creatives by themselves (interstitials once closable, rewarded ones
  /// once rewarded): for unattended runs.
  bool autoClose = false;
};

struct FirebaseSettings {
  DependencyStatus dependencies = DependencyStatus::Available;
  double dependencyLatency = 0.2;
  FetchOutcome fetch = FetchOutcome::Success;
  double fetchLatency = 0.5;
  double activateLatency = 0.0;
  DateTime throttledUntil{2030, 1, 1, 0, 0, 0};
  /// The server's values as text, by key; a key absent here is absent on the server.
  std::map<std::string, std::string, std::less<>> remote;
};

struct SandboxSettings {
  std::uint64_t seed = 1;
  /// See SandboxWorker.
  bool lockstep = true;
  std::array<NetworkSettings, kSandboxNetworks> networks;
  std::vector<std::string> unityRewardedUnits{"Android_Rewarded", "iOS_Rewarded"};
  CreativeSettings creative;
  FirebaseSettings firebase;
  BillingSandboxSettings billing;

  const NetworkSettings& network(SandboxNetwork n) const { return networks[static_cast<std::size_t>(n)]; }
  NetworkSettings& network(SandboxNetwork n) { return networks[static_cast<std::size_t>(n)]; }
  const AdKindSettings& kind(SandboxNetwork n, SandboxAdKind k) const {
    return network(n).kinds[static_cast<std::size_t>(k)];
  }

  /// Changes one setting (see the table above). Empty on success, else what was wrong.
  std::string Apply(std::string_view network, std::string_view kind, std::string_view field,
                    std::string_view value);
};

/// Reads the settings file over the built-in defaults. A missing, unreadable or
/// malformed file, or a bad entry, gets one log line naming the file and the
/// entry, and the defaults stay for what it could not give.
SandboxSettings LoadSandboxSettings(const std::filesystem::path& file);
SandboxSettings ParseSandboxSettings(std::string_view json, std::string_view sourceName);

/// The live settings, shared by the back ends and changed by the driver. Any thread.
class SandboxConfig {
 public:
  explicit SandboxConfig(SandboxSettings settings) : settings_(std::move(settings)) {}
  SandboxSettings Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }
  template <class F>
  auto Read(F&& fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(settings_);
  }
  std::string Apply(std::string_view network, std::string_view kind, std::string_view field,
                    std::string_view value) {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_.Apply(network, kind, field, value);
  }

 private:
  mutable std::mutex mutex_;
  SandboxSettings settings_;
};

}  // namespace marksman::platform
