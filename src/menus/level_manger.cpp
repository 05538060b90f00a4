/*
 * Prepares the level buttons from saved progress and passes the chosen level on to the game scene.
 * Names, labels and indexes are written on the first pass only, while locks, marker and stars are
 * refreshed on each call. A click comes back through CurrentLevelNo with the index written here,
 * and that index is stored in the session before the loading panel is shown.
 */
#include "menus/level_manger.h"

#include <string>

#include "ads_services/ads_manager.h"
#include "progress/saved_keys.h"
#include "menus/audio_manger.h"
#include "menus/current_level_no.h"
#include "menus/menu_manger.h"
#include "progress/progress.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;


int LevelManger::StoredLevel() {
  const int level = progress::UnlockedLevel();
  // An out-of-range value is only read as 0, which leaves just the first level open; the saved
  // value itself is not changed.
  if (level < 0 || level > kLastLevel) {
    LogWarning("saved \"Level\" is " + std::to_string(level) + ", must be 0.." + std::to_string(kLastLevel) + ": the level selection reads it as 0");
    return 0;
  }
  return level;
}

std::string LevelManger::LevelLabel(int index) { return std::to_string(index + 1) + "\n<size=-20>Level</size>"; }

void LevelManger::OnStart() {
  Input().SetCursorVisible(true);
  Input().SetCursorLocked(false);
  once = false;
}

void LevelManger::Level_Setting() {
  if (!Container.alive()) {
    LogWarning("LevelManger: no Container of level buttons");
    return;
  }
  const int count = Container->transform().ChildCount();
  int total = Total_Level_No;
  if (total > count) {
    LogWarning("LevelManger: Total_Level_No is " + std::to_string(total) + " but Container holds " +
               std::to_string(count) + " buttons; handling " + std::to_string(count));
    // The loops below dereference each child without a check, so the total must not exceed the
    // number of children.
    total = count;
  }

  // OnStart clears this flag, so the fixed parts are written again after a new start.
  if (!once) {
    for (int i = 0; i < total; ++i) {
      GameObject& button = *Container->Child(i);
      if (GameObject* icon = button.Child(kLevelImage)) icon->SetActive(true);
      button.SetName("Level" + std::to_string(i + 1));
      if (auto* label = button.GetComponentInChildren<RichText>(true)) {
        label->SetEnabled(true);
        label->SetText(LevelLabel(i));
      }
      if (auto* number = button.GetComponent<CurrentLevelNo>()) number->levelNo = i;
    }
    once = true;
  }

  const int level = StoredLevel();
  for (int i = 0; i < total; ++i) {
    GameObject& button = *Container->Child(i);
    // The stored level is the highest open index: 3 opens indexes 0 to 3, the first four buttons,
    // and puts the marker on the fourth.
    const bool open = i <= level;
    if (auto* b = button.GetComponent<Button>()) b->interactable = open;
    GameObject* marker = button.Child(0);
    Image* markerImage = marker ? marker->GetComponent<Image>() : nullptr;
    GameObject* icon = button.Child(kLevelImage);
    GameObject* number = icon ? icon->Child(0) : nullptr;
    if (number) number->SetActive(open);
    // Only the highest open level carries the marker.
    if (markerImage) markerImage->SetEnabled(open && i == level);
    if (Image* iconImage = icon ? icon->GetComponent<Image>() : nullptr) {
      iconImage->sprite = open ? simple_Icon : LockIcon;
    }
    if (GameObject* stars = button.Child(kStars)) {
      const int best = progress::BestStars(i);
      stars->SetActive(best > 0);
      // With a best of 2 the first two stars get the won colour and the rest the missed one. With
      // 0 the row is hidden and the loop does not run.
      for (int s = 0; s < stars->transform().ChildCount() && best > 0; ++s) {
        if (auto* star = stars->Child(s)->GetComponent<Image>()) star->color = s < best ? kStarWon : kStarMissed;
      }
    }
  }
}

// Takes the index as given; locked levels are kept out by the interactable flag set in
// Level_Setting.
void LevelManger::SelectedLevel(int Level_No) {
  AudioManger::Click();
  // The game scene builds the level at this index when it loads.
  progress::session.levelNo = Level_No;  // read by the game scene as Manger::Level_No
  if (auto* menu = GetComponent<MenuManger>()) {
    const int panel = MenuManger::kLevelSelectionPanel;
    // The size is checked before the element is touched, so a menu with fewer panels is simply
    // left as it is.
    if (panel < static_cast<int>(menu->ALL_Panel.size()) && menu->ALL_Panel[panel].alive()) {
      menu->ALL_Panel[panel]->SetActive(false);
    }
  }
  if (LoadingPanel.alive()) LoadingPanel->SetActive(true);
}

void LevelManger::ShowInterstitial() {
  // The menu's screens obey the remote switch alike.
  if (!MenuManger::MenuAdsAllowed()) return;
  if (AdsManager::Instance.alive()) AdsManager::Instance->ShowInterstitial();
}

}  // namespace marksman
