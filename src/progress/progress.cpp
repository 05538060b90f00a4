#include "progress/progress.h"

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
  const int room = std::numeric_limits<int>::max() - coins;
  platform::Store().SetInt(keys::kTotalScore, amount > room ? std::numeric_limits<int>::max() : coins + amount);
  return true;
}

bool SpendCoins(int price, std::string_view who) {
  const int coins = Coins();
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
  if (played != level || played >= limit || level >= kLastLevel) return false;
  platform::Store().SetInt(keys::kLevel, level + 1);
  return true;
}

void UnlockAll() { platform::Store().SetInt(keys::kLevel, kLastLevel); }

void RemoveAdsForGood() {
  platform::Store().SetInt(keys::kRemoveAds, 1);
  adsRemoved.store(true, std::memory_order_release);
  if (adsRemovedHook) adsRemovedHook();
}

void SetAdsRemovedHook(AdsRemovedHook hook) { adsRemovedHook = hook; }

}  // namespace marksman::progress
