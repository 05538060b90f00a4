/*
 * Applies the rules for coins, open levels, ad removal, purchases and stars on top of the
 * persistent store. Balances and levels are read from the store on each call, with no copy kept
 * here; only ad removal is mirrored in an atomic flag, so AdsOff needs no store access. Writers
 * check first and leave the store alone when a rule refuses.
 */
#include "progress/progress.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "progress/saved_keys.h"

namespace marksman::progress {

namespace {
AdsRemovedHook adsRemovedHook = nullptr;
}

int Coins() { return platform::Store().GetInt(keys::kTotalScore); }

bool GrantCoins(int amount, std::string_view who) {
  if (amount <= 0) {
    // A grant can never take anything the player has.
    platform::LogWarning(std::string(who) + ": a grant of " + std::to_string(amount) + " coins is ignored");
    return false;
  }
  const int coins = Coins();
  // Compared before adding, because signed overflow is undefined: with room for 5, a grant of 10
  // sets the largest int.
  const int room = std::numeric_limits<int>::max() - coins;
  platform::Store().SetInt(keys::kTotalScore, amount > room ? std::numeric_limits<int>::max() : coins + amount);
  return true;
}

bool SpendCoins(int price, std::string_view who) {
  const int coins = Coins();
  // Refusing negative prices keeps a purchase from adding coins, and the balance check keeps the
  // result at 0 or more.
  if (price < 0 || coins < price) {
    platform::Log(std::string(who) + ": " + std::to_string(coins) + " coins, the price is " + std::to_string(price) +
                  ": nothing is bought");
    return false;
  }
  platform::Store().SetInt(keys::kTotalScore, coins - price);
  return true;
}

int UnlockedLevel() { return platform::Store().GetInt(keys::kLevel); }

bool UnlockNext(int played, int limit) {
  const int level = UnlockedLevel();
  // With level 4 newest, winning 4 opens 5, while replaying 2 changes nothing.
  if (played != level || played >= limit || level >= kLastLevel) return false;
  platform::Store().SetInt(keys::kLevel, level + 1);
  return true;
}

void UnlockAll() { platform::Store().SetInt(keys::kLevel, kLastLevel); }

void RemoveAdsForGood() {
  platform::Store().SetInt(keys::kRemoveAds, 1);
  // Raised before the hook runs, so the hook already sees AdsOff() as true.
  adsRemoved.store(true, std::memory_order_release);
  if (adsRemovedHook) adsRemovedHook();
}

void SetAdsRemovedHook(AdsRemovedHook hook) { adsRemovedHook = hook; }

std::string PurchaseRecordKey(std::string_view token) {
  std::string key = keys::kPurchasePrefix;
  key += token;
  return key;
}

bool PurchaseGranted(std::string_view token) { return platform::Store().HasKey(PurchaseRecordKey(token)); }

PurchaseGrant GrantPurchase(PurchaseReward reward, int coins, std::string_view token) {
  using Entry = platform::KeyValueStore::Entry;
  // Makes a repeated token harmless: neither the reward nor the hook happens twice.
  if (PurchaseGranted(token)) return PurchaseGrant::None;
  std::array<platform::KeyValueStore::KeyWrite, 2> writes;
  switch (reward) {
    case PurchaseReward::RemoveAds:
      writes[0] = {keys::kRemoveAds, Entry::Int(1)};
      break;
    case PurchaseReward::UnlockAll:
      writes[0] = {keys::kLevel, Entry::Int(kLastLevel)};
      break;
    case PurchaseReward::Coins: {
      if (coins <= 0) {
        platform::LogWarning("purchase " + std::string(token) + ": a grant of " + std::to_string(coins) +
                             " coins is ignored");
        // Leaves before the record is made, so this token stays unrecorded.
        return PurchaseGrant::None;
      }
      const int balance = Coins();
      const int room = std::numeric_limits<int>::max() - balance;
      writes[0] = {keys::kTotalScore, Entry::Int(coins > room ? std::numeric_limits<int>::max() : balance + coins)};
      break;
    }
  }
  // Shares the batch with the reward, which ties the two together.
  writes[1] = {PurchaseRecordKey(token), Entry::Int(1)};
  // A file that cannot take it now holds both and retries them together; reads see them at once.
  const bool saved = platform::Store().SetBatch(writes);
  if (reward == PurchaseReward::RemoveAds) {
    adsRemoved.store(true, std::memory_order_release);
    if (adsRemovedHook) adsRemovedHook();
  }
  // Held still counts as granted; only None means the player got nothing.
  return saved ? PurchaseGrant::Saved : PurchaseGrant::Held;
}

std::string LevelStarsKey(int level) { return keys::kLevelStarsPrefix + std::to_string(level); }

int BestStars(int level) {
  if (level < 0 || level > kLastLevel) return 0;
  // Clamped on reading too, so a stored 7 counts as 3.
  return std::clamp(platform::Store().GetInt(LevelStarsKey(level)), 0, 3);
}

bool KeepBestStars(int level, int stars) {
  if (level < 0 || level > kLastLevel) return false;
  stars = std::clamp(stars, 1, 3);
  // A saved 2 gives way to 3, but another 2 writes nothing.
  if (BestStars(level) >= stars) return false;
  platform::Store().SetInt(LevelStarsKey(level), stars);
  return true;
}

}  // namespace marksman::progress
