// FirebaseManager: the remote-configuration holder and the analytics logger.
//
// Lives on a scene object of "MainMenu" that is kept across scene changes; the
// first holder is `Instance` for the whole run, a later copy destroys its
// object on start. Whenever the device comes online it checks the online
// services, registers the remote defaults, fetches the remote values and
// copies them into its fields, which the advertising manager and the screens
// read.
//
// Threads: the check and the fetch finish on the online services' worker
// thread, and their continuations write the fields there. Every fetched value
// is stored before `isVariablesFetched` is raised (release), and readers test
// the flag first (acquire), so a reader that sees the flag sees the values.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ads_services/atomic_text.h"
#include "platform/core/component.h"
#include "platform/online/online_services.h"
#include "platform/online/service_event.h"

namespace marksman {

class FirebaseManager final : public platform::Component {
 public:
  /// The one live holder.
  static platform::Ref<FirebaseManager> Instance;
  /// The services were initialised in this online phase; nothing in the game reads it.
  static std::atomic<bool> isInitialized;
  /// The remote values were fetched successfully and copied into the fields below.
  static std::atomic<bool> isVariablesFetched;

  /// "Menu_Ads": the menu may show interstitials.
  std::atomic<bool> isMenuAds{false};
  /// "Admob_Ads", "Unity_Ads", "Facebook_Ads": the network is enabled.
  std::atomic<bool> isAdmob{false};
  std::atomic<bool> isUnity{false};
  std::atomic<bool> isFacebook{false};
  /// "Under_Age": the audience is under age, every ad request is child-directed.
  /// False until a fetch says otherwise; a value that is no bool counts as true.
  std::atomic<bool> isUnderAge{false};
  /// "NextToMenu"; fetched, not used by the game.
  std::atomic<bool> nextToMenu{false};
  /// "Cross_Promotion_Store_Link", "Cross_Promotion_Image_Link"; fetched, not used by the game.
  AtomicText crossPromotionStoreLink;
  AtomicText crossPromotionImageLink;
  /// "Ads_Priority", its low 16 bits: 1 AdMob first, 2 Facebook first, 3 Unity
  /// Ads first; any other value shows no advertisement. 0 until the first successful fetch.
  std::atomic<std::int16_t> adsPriority{0};
  /// "Interstitial_Gap_Seconds": least real seconds between two interstitials,
  /// 0 = no gap. 45 until a fetch says otherwise; a negative or unreadable
  /// value is logged and 45 applies.
  static constexpr std::int32_t kDefaultInterstitialGap = 45;
  std::atomic<std::int32_t> interstitialGapSeconds{kDefaultInterstitialGap};

  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  /// Starts a fetch that always asks the server; the returned task completes
  /// after the fetch's outcome was handled (nobody waits on it).
  platform::Task<platform::Nothing> FetchRemoteConfigDataAsync();
  /// Records an analytics event with no parameters ("Level_3_Started", ...). Main thread.
  void LogCustomEvent(std::string_view eventName);

  bool startedInitializeFirebase() const { return isStartInitializeFirebase; }
  /// Puts the statics back to their start values (tests).
  static void ResetStatics();

 private:
  void FireBaseInitilization();
  void CheckStatusOfFetching(const platform::Task<platform::Nothing>& fetch);
  void CopyFetchedValues();

  bool isStartInitializeFirebase = false;
  platform::OnlineServices* online_ = nullptr;
  /// Counts the online phases that have ended (the device went offline). A
  /// result of the initialisation or the fetch carries the phase it was asked
  /// in and is dropped when that phase is over.
  std::atomic<int> phase_{0};
  bool PhaseOver(int phase) const;
  std::shared_ptr<platform::CallbackGuard> guard_ = std::make_shared<platform::CallbackGuard>();
};

}  // namespace marksman
