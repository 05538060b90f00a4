// What the information panels of the menu and of the game scene say after a
// reward, a shop action or an advertisement that could not be shown. One set
// of texts for both screens, so the player reads the same words everywhere
// (and the game scene can tell an "ADS REMOVED" from a coins message).
#pragma once

#include <string>

namespace marksman::info_texts {

inline constexpr const char* kNoInternetTitle = "NETWORK ERROR";
inline constexpr const char* kNoInternetMessage = "NO INTERNET CONNECTION AVAILABLE. \nPLEASE TRY LATER.";
inline constexpr const char* kNoAdTitle = "INFO";
inline constexpr const char* kNoAdMessage = "NO AD AVAILABLE RIGHT NOW. \nPLEASE TRY LATER.";
inline constexpr const char* kAdsRemovedTitle = "ADS REMOVED";
inline constexpr const char* kAdsRemovedMessage = "ADS REMOVED. \nENJOY.";
/// After the rewarded videos of the remove-ads offer: the ad-free period.
inline constexpr const char* kAdsRemovedForADayMessage = "ADS REMOVED For 24 Hours. \nENJOY.";
inline constexpr const char* kUnlockedTitle = "ALL LEVELS UNLOCKED";
inline constexpr const char* kUnlockedMessage = "ALL LEVELS UNLOCKED. \nENJOY.";
inline constexpr const char* kCoinsTitle = "CONGRATS";

/// "YOU HAVE GOT " + coins + " COINS. \nENJOY."
inline std::string CoinsMessage(int coins) {
  std::string text = "YOU HAVE GOT ";
  text += std::to_string(coins);
  text += " COINS. \nENJOY.";
  return text;
}

}  // namespace marksman::info_texts
