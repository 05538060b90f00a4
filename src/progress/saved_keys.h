// Every key the game keeps in the persistent store, declared once. Keys that
// carry a name or number (one per purchase, one per level) are a prefix
// declared here followed by that name; progress.h builds them.
#pragma once

namespace marksman::keys {

/// int: the player's coin balance; created as 100 by the coin display.
inline constexpr const char* kTotalScore = "Total_Score";
/// int: index of the highest unlocked level; 99 = all levels open.
inline constexpr const char* kLevel = "Level";
/// int: 1 = advertisements removed for good.
inline constexpr const char* kRemoveAds = "RemoveAds";
/// int: rewarded advertisements watched towards the 24-hour ad-free period, 0..4.
inline constexpr const char* kWatchAds = "WatchAds";
/// float: music volume 0..1 (absent: full volume).
inline constexpr const char* kMusic = "Music";
/// float: sound-effects volume 0..1 (absent: full volume).
inline constexpr const char* kSound = "Sound";
/// int each: local date and time at which the 24-hour ad-free period began; "Year" 0 = none.
inline constexpr const char* kYear = "Year";
inline constexpr const char* kMonth = "Month";
inline constexpr const char* kDay = "Day";
inline constexpr const char* kHour = "Hour";
inline constexpr const char* kMin = "Min";
inline constexpr const char* kSec = "Sec";
/// float: the player's aim sensitivity, 0.25..4 (absent: 1); scales how far a drag turns the view.
inline constexpr const char* kSensitivity = "Sensitivity";
/// int: frames a second the window draws at most, 30 or 60 (absent: 60).
inline constexpr const char* kFrameCap = "FrameCap";
/// int: 1 = the bullet camera replays the winning shot and long sniper hits, 0 = off (absent: on).
inline constexpr const char* kBulletCam = "BulletCam";

/// int: the player's advertising choice, 1 = personalised, 2 = non-personalised (absent or 0: not chosen yet).
inline constexpr const char* kAdConsent = "AdConsent";
/// int: prefix of one key per purchase granted, followed by the store's
/// purchase token; 1 = granted (a token seen again grants nothing).
inline constexpr const char* kPurchasePrefix = "Purchase_";
/// int: prefix of one key per level, followed by the level's index 0..99;
/// the best stars (1..3) a win of that level earned; absent = never won.
inline constexpr const char* kLevelStarsPrefix = "Stars_";

}  // namespace marksman::keys
