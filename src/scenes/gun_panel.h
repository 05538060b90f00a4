// The gun panel of "MainScene" and what opens from it: the gun button in the
// corner, the panel with one side per weapon family (a card per gun with its
// picture, figures, tick mark and, for the guns that are bought, a lock with
// the price), the coin shop that opens when the balance is too low, and the
// information panel every reward, error and shop message of the game scene
// uses. Wired to the firing control's scene values.
//
// Object names (unique, for the driver's `click`):
//   GunButton                         opens and closes the panel (ShowGUnPanel)
//   GunsPanel, ShotgunBox, SniperBox  the panel and its two sides
//   GunCardN / GunTickN               the card and the tick of weapon slot N
//   ShotgunLockI / SniperLockI        the lock of the gun at position I of a row (UnlockGun)
//   GunsPanelCoinsButton, ShopCoinsButton   rewarded advertisements for coins (WatchAD)
//   ShopBuyCoinsButton                the shop's coin pack (GiveReward)
//   ShopCloseButton, GunsPanelCloseButton, InfoCloseButton
#pragma once

#include "platform/core/engine.h"
#include "platform/render/sprite_atlas.h"
#include "scenes/player_rig.h"

namespace marksman {

class GameManager;

/// The store's coin pack the game scene's shop sells, and the coins it grants.
inline constexpr const char* kShopCoinProduct = "coins_200";
inline constexpr int kShopCoinPack = 200;

inline constexpr const char* kGunButtonName = "GunButton";
inline constexpr const char* kGunsPanelName = "GunsPanel";
inline constexpr const char* kShopPanelName = "ShopPanel";
inline constexpr const char* kInfoPanelName = "infoPanel";

/// The picture of a gun as the panel shows it: a side view of its model
/// (assets/gun_models.h), painted once and kept in the sprite atlas.
const platform::Sprite* GunPicture(const GunDef& gun);

/// Builds the gun button, the gun panel for the guns of `guns` and the shop on
/// `canvas`, and fills `shots`' scene values. Build it under the result
/// screens, which cover it.
void BuildGunPanel(platform::GameObject& canvas, GameManager& shots, const PlayerRigDef& guns);

/// Builds the information panel and its icons; build it over the result
/// screens, since the messages of their buttons show on it.
void BuildInfoPanel(platform::GameObject& canvas, GameManager& shots);

}  // namespace marksman
