// The firing control of the game scene: turns the fire control of the touch
// screen into the game's one-shot rhythm. Press and hold raises the scope;
// after 0.2 s of real time the shot is ready; releasing fires one shot of the
// current weapon, uses up one try and reports it to the level director. The
// cancel button lowers the scope without firing and keeps the control dead
// until the finger lifts. It also picks the starting weapon from the level's
// weapon family.
//
// It also carries the gun panel, where the player switches among the guns of
// the level's family and unlocks better ones for coins (unlocks last for this
// load of the level only), the game scene's information panel, and the game
// scene's side of rewarded advertisements: starting one on the network the
// remote configuration prefers, and granting its reward when it completes.
//
// Weapon slots: the level's first gun is slot 1 (shotgun) or 3 (sniper); the
// gun at position i of a lock row is slot i + 2 on the shotgun side and
// i + 4 on the sniper side. The tick rows are indexed by slot.
//
// Set-up: the firing control must start before the weapon inventory
// (PlayerWeapons), since the inventory selects `firstWeapon` in its own start;
// add this component before the player rig is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progress/level_session.h"
#include "platform/core/engine.h"

namespace marksman {

class Manger;
class PlayerWeapons;

}  // namespace marksman

namespace marksman::platform {
class AudioSource;
class Image;
class RichText;
class Text;
class WeaponUnit;
struct Sprite;
}  // namespace marksman::platform

namespace marksman {

class GameManager : public platform::Component {
 public:
  /// Seconds of real time the fire control must be held before a release fires.
  static constexpr float kReadyTime = 0.2f;
  /// Delay of the end-of-level check asked for while no tries are left, seconds.
  static constexpr float kOutOfTriesCheckDelay = 0.85f;
  /// Coins a gun of either family costs in the gun panel.
  static constexpr int kGunPrice = 20;
  /// Slot of the gun at position 0 of each side's lock row.
  static constexpr int kShotgunLockSlotOffset = 2;
  static constexpr int kSniperLockSlotOffset = 4;

  // Fields in declaration order.
  static platform::Ref<GameManager> instance;
  platform::Ref<Manger> Manager;
  platform::Ref<platform::WeaponUnit> CurrentWeapon;
  /// The scope overlay, shown while a sniper-category weapon is raised.
  platform::Ref<platform::Image> scopeImg;
  /// The session's cancelled-press flag (progress::LevelSession::fireCanceled).
  static inline bool& fireCanceled = progress::session.fireCanceled;
  /// The camera that draws the held weapon; hidden while the scope overlay shows.
  platform::Ref<platform::GameObject> weaponcamera;
  /// Shown while a shot is ready.
  platform::Ref<platform::GameObject> cancelButton;
  platform::Ref<PlayerWeapons> FpsWeapon;
  /// Shots left in this level.
  static inline std::int32_t& BULLETSLeft = progress::session.bulletsLeft;
  /// Shows the level number the player sees (the index plus one).
  platform::Ref<platform::Text> LevlNO;
  /// The gun panel; put away when the scope comes up.
  platform::Ref<platform::GameObject> GunsPanel;
  /// The panel's two sides; only the level's family is shown.
  platform::Ref<platform::GameObject> SniperBox;
  platform::Ref<platform::GameObject> ShotgunBox;
  /// The coin shop, opened (with time stopped) when the balance is too low for an unlock.
  platform::Ref<platform::GameObject> ShopPanel;
  /// Tick marks of the two sides, indexed by weapon slot; entries of slots
  /// the side has no gun for stay empty.
  std::vector<platform::Ref<platform::GameObject>> SniperTick;
  std::vector<platform::Ref<platform::GameObject>> ShotgunTick;
  /// Lock overlays of the two sides, indexed by the gun's position in its row.
  std::vector<platform::Ref<platform::GameObject>> SniperLock;
  std::vector<platform::Ref<platform::GameObject>> ShotgunLock;
  /// Picture of the gun button: entry 0 on shotgun levels, entry 1 on sniper levels.
  std::vector<const platform::Sprite*> Gunssprite;
  /// The button that opens the gun panel.
  platform::Ref<platform::Image> GunButton;
  /// The information panel, its title, text and icon.
  platform::Ref<platform::GameObject> infoPanel;
  platform::Ref<platform::RichText> titleText;
  platform::Ref<platform::RichText> descriptionText;
  platform::Ref<platform::Image> iconImage;
  const platform::Sprite* noInternetSprite = nullptr;
  const platform::Sprite* noAdAvailableSprite = nullptr;
  const platform::Sprite* coinsSprite = nullptr;
  const platform::Sprite* purchaseSprite = nullptr;
  /// Carried for the scene; nothing depends on them.
  platform::Ref<platform::AudioSource> playerWeaponAudioSource;
  platform::Ref<platform::AudioSource> playerScopeAudioSource;
  /// Shows the coin balance on the gun panel; refreshed whenever the balance changes here.
  platform::Ref<platform::Text> coinsText;

  /// Raises the scope and starts the readiness wait.
  void PointerDown();
  /// Fires if ready (and not cancelled), then lowers the scope.
  void PointerUp();
  /// Lowers the scope without firing; bound to the cancel button.
  void OnCancel();
  /// The readiness wait: 0.2 s of real time, then the shot is ready.
  platform::Routine zoomready();
  /// Sets the time scale; bound to scene controls.
  void SetTimeScale(int time);

  // The gun panel.
  /// Shows the gun panel if it was hidden, hides it if it was shown.
  void ShowGUnPanel();
  /// Switches the weapon inventory to slot `index`, points CurrentWeapon at its
  /// unit and hides the gun panel. A slot without a unit: logged, nothing else.
  void SelectCustomWeapon(int index);
  /// Shows only the tick at `index` (a slot) on the level's side; an index
  /// without a tick there is logged and changes nothing.
  void UpdateWeapon(int index);
  /// Buys the gun at `index` of the level's lock row for kGunPrice coins; with
  /// fewer coins the shop opens and time stops. A position outside the row is
  /// logged; a gun already unlocked is selected without charging again.
  void UnlockGun(int index);
  /// Unlocks without charging: selects slot `Gunindex`, removes the lock at
  /// `index` of the level's side and ticks only the entry `Gunindex`. A lock
  /// or slot the side does not have is logged and changes nothing.
  void UnlockGun(int index, int Gunindex);
  /// True while the level's lock at `index` still stands.
  bool IsGunLocked(int index) const;
  /// True on shotgun levels (the shotgun side of the panel is shown).
  bool ShotgunLevel() const { return shotgunLevel; }
  /// "shotgun" or "sniper": the side of the panel the level shows.
  const char* SideName() const { return shotgunLevel ? "shotgun" : "sniper"; }
  /// The level's side: its tick row (by slot) and its lock row (by position).
  const std::vector<platform::Ref<platform::GameObject>>& LevelTicks() const {
    return shotgunLevel ? ShotgunTick : SniperTick;
  }
  const std::vector<platform::Ref<platform::GameObject>>& LevelLocks() const {
    return shotgunLevel ? ShotgunLock : SniperLock;
  }

  // The information panel and rewarded advertisements.
  void ShowInfoPanel(const std::string& title, const std::string& des, const platform::Sprite* icon);
  /// Offline: the "NETWORK ERROR" panel.
  void CheckInternet();
  /// Starts a rewarded advertisement on the first ready network of the remote
  /// priority; the "INFO" panel when none is ready, "NETWORK ERROR" offline.
  void ShowRewarded();
  void WatchAD();
  /// The shop action that removes advertisements for good and opens the success screen.
  void Remove_Ads_Function();
  /// The shop action that grants `reward` coins (> 0; anything else is logged and ignored).
  void GiveReward(int reward);
  /// Shows `reward` coins already added: the balance and the info panel.
  void ShowCoinsAdded(int reward);

  bool fireReadyNow() const { return fireReady; }
  float fireAxisNow() const { return fireaxis; }

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  /// Grants a completed rewarded advertisement (taken from the advertising manager's flag).
  void GiveReward();
  /// The unlock of both UnlockGun: false (logged, nothing changed) when the
  /// level's side has no lock at `index` or no gun and tick for `slot`.
  bool Unlock(int index, int slot);
  void RefreshCoins();
  std::vector<platform::Ref<platform::GameObject>>& LevelTicks() { return shotgunLevel ? ShotgunTick : SniperTick; }
  std::vector<platform::Ref<platform::GameObject>>& LevelLocks() { return shotgunLevel ? ShotgunLock : SniperLock; }

  bool shotgunLevel = false;
  bool fireReady = false;
  float fireaxis = 0.0f;
};

}  // namespace marksman
