// The rules every screen shares about what the player owns: the coin balance,
// which levels are open, whether advertisements are off, and how a reward
// that an advertising network reported is taken. Menus, the game scene and
// the advertising code call these instead of writing the saved keys
// themselves, so each rule has one home.
//
// Depends on the persistent store and the log only.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "progress/level_count.h"

namespace marksman::progress {

// ------------------------------------------------------------------ coins

/// The saved coin balance ("Total_Score"); 0 when absent.
int Coins();
/// Adds `amount` coins. A grant of zero or less changes nothing and logs one
/// line naming `who`. The balance stops at the largest int instead of
/// wrapping. Returns whether the balance was written.
bool GrantCoins(int amount, std::string_view who);
/// Takes `price` coins when the balance is at least `price` (price >= 0).
/// Otherwise nothing changes and one line naming `who` is logged. Returns
/// whether the coins were taken.
bool SpendCoins(int price, std::string_view who);

// ------------------------------------------------------------------ levels

/// The saved "Level": index of the newest open level, 0..kLastLevel.
int UnlockedLevel();
/// After the level `played` was won or skipped: when it is the newest open
/// level and lies below `limit`, the next level opens. "Level" is only ever
/// raised, one step at a time. Returns whether it was raised.
bool UnlockNext(int played, int limit = kLastLevel);
/// Opens every level ("Level" = kLastLevel).
void UnlockAll();

// ------------------------------------------------------------------ advertisements

/// Advertisements removed for good ("RemoveAds" = 1).
inline std::atomic<bool> adsRemoved{false};
/// The 24-hour ad-free period is running.
inline std::atomic<bool> adsRemovedByReward{false};
/// A network reported a reward earned that no screen has taken yet.
inline std::atomic<bool> rewardWaiting{false};

/// No advertisement may show: removed for good or the ad-free period runs.
inline bool AdsOff() {
  return adsRemoved.load(std::memory_order_acquire) || adsRemovedByReward.load(std::memory_order_acquire);
}

/// Removes advertisements for good: writes "RemoveAds" = 1, raises
/// `adsRemoved` and calls the hook the advertising manager set (which hides
/// its banner).
void RemoveAdsForGood();
/// What `RemoveAdsForGood` calls after writing the flag; none by default.
using AdsRemovedHook = void (*)();
void SetAdsRemovedHook(AdsRemovedHook hook);

/// Takes a waiting reward: only when the advertising manager is alive (it
/// knows which kind of reward was earned) is the flag lowered and true
/// returned, so a reward that arrives while no manager exists waits for the
/// next screen that can grant it.
inline bool TakeWaitingReward(bool managerAlive) {
  if (!managerAlive) return false;
  return rewardWaiting.exchange(false, std::memory_order_acq_rel);
}

// ------------------------------------------------------------------ purchases

/// What a paid purchase gives.
enum class PurchaseReward { RemoveAds, UnlockAll, Coins };

/// The key recording that the purchase with `token` was granted.
std::string PurchaseRecordKey(std::string_view token);
/// The purchase with `token` was granted (in this run or an earlier one).
bool PurchaseGranted(std::string_view token);

/// Grants a paid purchase and records its token in one write: the save gets
/// the grant ("RemoveAds" = 1, "Level" = kLastLevel, or `coins` more coins,
/// stopping at the largest int) and PurchaseRecordKey(token) = 1 together or
/// not at all, so a kill can neither grant without the record nor record
/// without the grant. For remove-ads it then raises `adsRemoved` and calls
/// the hook, as RemoveAdsForGood does. A token already recorded grants
/// nothing; nor does a coin grant of zero or less.
enum class PurchaseGrant {
  None,   ///< nothing granted (token seen before, or no coins)
  Saved,  ///< granted, and the file holds the grant and the record
  Held,   ///< granted and read by the game, but the file could not take it yet: retried together
};
PurchaseGrant GrantPurchase(PurchaseReward reward, int coins, std::string_view token);

// ------------------------------------------------------------------ stars

/// The key holding the best stars of level `level`.
std::string LevelStarsKey(int level);
/// Best stars (1..3) won on `level`; 0 when never won or out of range.
int BestStars(int level);
/// Keeps `stars` (clamped to 1..3) as the best of `level` unless the saved
/// best is as high already: a worse win never lowers it. Returns whether the
/// saved value was raised. A level out of range changes nothing.
bool KeepBestStars(int level, int stars);

}  // namespace marksman::progress
