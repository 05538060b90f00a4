// The controller of the menu scene ("MainMenu"). Owns the menu's panels and
// switches between them as the player presses buttons; opens the info panel
// (a title, a two-line message and an icon) for rewards, shop actions and
// advertising problems; starts rewarded advertisements and grants the ones
// the advertising layer reports; stores the music and sound volumes when the
// settings sliders move; and carries out the shop's two actions here,
// removing advertisements and unlocking every level.
//
// It sits on the menu's main interface object with LevelManger,
// LevelSelectionMove, ScoreMangMent and MenuLoading, which it reaches as
// siblings. Every public operation is bound to a widget of the scene.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Image;
class RichText;
class Slider;
struct Sprite;
}  // namespace marksman::platform

namespace marksman {

class MenuManger : public platform::Component {
 public:
  /// Indices into ALL_Panel.
  static constexpr int kMainPanel = 0;
  static constexpr int kLevelSelectionPanel = 1;
  static constexpr int kSettingsPanel = 2;
  static constexpr int kExitPanel = 3;
  static constexpr int kUnlockAllOfferPanel = 4;
  /// The remove-ads offer opened by the main screen's remove-ads button.
  static constexpr int kRemoveAdsOfferPanel = 5;
  static constexpr int kShopPanel = 6;

  /// The live menu controller; set on creation and never cleared, so after a
  /// scene change it names a destroyed component: test alive() first.
  static platform::Ref<MenuManger> instance;
  /// The remote "Menu_Ads" switch as the menu's screens read it: false while no holder is alive.
  static bool MenuAdsAllowed();

  // Scene values, in declaration order.
  /// The menu's panels, by the indices above.
  std::vector<platform::Ref<platform::GameObject>> ALL_Panel;
  platform::Ref<platform::GameObject> infoPanel;
  platform::Ref<platform::RichText> titleText;
  platform::Ref<platform::RichText> descriptionText;
  platform::Ref<platform::Image> iconImage;
  const platform::Sprite* noInternetSprite = nullptr;
  const platform::Sprite* noAdAvailableSprite = nullptr;
  const platform::Sprite* coinsSprite = nullptr;
  /// Icon of the results of the two shop actions.
  const platform::Sprite* purchaseSprite = nullptr;
  /// Volume sliders of the settings panel, 0..1.
  platform::Ref<platform::Slider> Music;
  platform::Ref<platform::Slider> Sound;
  /// The main screen's remove-ads button; hidden for good once advertisements are removed.
  platform::Ref<platform::GameObject> removeAdsButton;
  /// A popup that offers a rewarded advertisement.
  platform::Ref<platform::GameObject> rewardPopUp;

  void OnCreate() override;
  void OnFrame() override;

  // Called by other parts of the game.
  /// Fills the info panel and shows it; its own button closes it.
  void ShowInfoPanel(const std::string& title, const std::string& des, const platform::Sprite* icon);
  /// Deactivates every panel, in index order.
  void ALL_Panel_Off();

  // Bound to the menu's widgets.
  void Play_Function();
  void Exit_Function();
  void Exit_Yes();
  void Exit_No();
  void Setting_Function();
  void Setting_off_Function();
  void LevelSelection_Back_Function();
  void Not_RemoveAds_Function();
  void Not_UnlockALll_Function();
  void ShopOff_Function();
  void Remove_Ads_Function();
  void UnlockALll_Function();
  void RemoveAdsForTesting() { Remove_Ads_Function(); }
  void UnlockLevelsForTesting() { UnlockALll_Function(); }
  void Sound_Update();
  void Music_Update();
  void ALL_Panel_On();
  /// An interstitial, when the remote menu-advertising switch is on.
  void ShowInterstitial();
  /// Starts a rewarded advertisement on the first ready network in the remote priority order.
  void ShowRewarded();
  /// ShowRewarded, then closes the reward popup whether or not an advertisement started.
  void WatchAD();
  /// Tells the player when the device is offline.
  void CheckInternet();
  /// Grants `reward` coins and says so on the info panel.
  void GiveReward(int reward);
  /// Shows `reward` coins already added: the balance and the info panel.
  void ShowCoinsAdded(int reward);

 private:
  /// Grants a reward reported by the advertising layer (its kind is the manager's current one).
  void GiveReward();
  void SetPanel(int index, bool active);
  void ClickSound();
};

}  // namespace marksman
