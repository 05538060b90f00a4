// The gun panel, the game scene's information panel and its rewarded
// advertisements, in the real game scene with the sandbox networks.
#include <gtest/gtest.h>
#include <cmath>

#include <stdexcept>

#include <set>
#include "ads_services/firebase_manager.h"

#include "ads_services/reward_dispatch.h"
#include "assets/icons.h"
#include "assets/game_clips.h"
#include "first_person/player_weapons.h"
#include "game_scene_world.h"
#include "progress/saved_keys.h"
#include "platform/ads/sandbox_ad_networks.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/core/log.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "level_play/level_catalog.h"
#include "scenes/game_screens.h"
#include "scenes/gun_panel.h"

namespace marksman {
namespace {

using platform::GameObject;
using platform::Ref;
using platform::SandboxAdKind;
using platform::SandboxNetwork;
using platform::Time;
using platform::WeaponUnit;
using testing::GameWorld;
using testing::GameWorldDef;

constexpr int kSniperLevel = 0;   // the first level is a sniper level
constexpr int kShotgunLevel = 1;  // the second a shotgun level

// The firing control; a missing one ends the test here instead of reading through null.
GameManager& Shots() {
  // The result belongs to the scene now loaded. A test that builds another world in a loop has to
  // ask again.
  GameManager* g = GameManager::instance.get();
  if (!g) throw std::runtime_error("no firing control in the game scene");
  return *g;
}

// Reads the saved amount rather than the label on screen, so tests can compare the two.
int Coins(GameWorld& w) { return w.engine().store().GetInt(keys::kTotalScore); }

// A destroyed or unset object counts as hidden. Only the object's own switch is read, so one that
// is on below a hidden parent still counts as on.
bool On(const Ref<GameObject>& o) { return o.alive() && o->activeSelf(); }

// The slots whose tick shows.
std::vector<int> Ticked(const std::vector<Ref<GameObject>>& ticks) {
  // Tick rows are indexed by weapon slot, unlike lock rows, which are indexed by position. Entries
  // without an object are skipped, so the result names slots directly, for example {4} for the
  // first rifle that can be bought.
  std::vector<int> out;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (On(ticks[i])) out.push_back(static_cast<int>(i));
  }
  return out;
}

platform::Button& ButtonNamed(GameWorld& w, const char* name) {
  auto all = w.engine().FindAllObjects(name);
  GameObject* o = all.empty() ? nullptr : all.front();
  platform::Button* b = o ? o->GetComponent<platform::Button>() : nullptr;
  // Throwing ends the test with the missing name, where a null pointer would crash the whole run.
  if (!b) throw std::runtime_error(std::string("no button named ") + name);
  return *b;
}

std::string InfoTitle() { return Shots().titleText->text(); }

TEST(GunPanel, OnlyTheLevelsFamilyShowsWithItsFirstGunTickedAndItsPictureOnTheButton) {
  struct Case {
    int level;
    bool shotgun;
    int firstSlot;
    std::size_t picture;
  };
  // Picture 0 on the button belongs to the shotguns and picture 1 to the snipers, the reverse of
  // the weapon categories, where a sniper is 0.
  for (const Case c : {Case{kSniperLevel, false, 3, 1}, Case{kShotgunLevel, true, 1, 0}}) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    GameWorld w({.level = c.level});
    w.Frames(2);
    GameManager& g = Shots();
    EXPECT_EQ(g.ShotgunLevel(), c.shotgun);
    EXPECT_EQ(On(g.ShotgunBox), c.shotgun);
    EXPECT_EQ(On(g.SniperBox), !c.shotgun);
    EXPECT_EQ(Ticked(c.shotgun ? g.ShotgunTick : g.SniperTick), std::vector<int>{c.firstSlot});
    ASSERT_EQ(g.Gunssprite.size(), 2u);
    EXPECT_NE(g.Gunssprite[0], g.Gunssprite[1]);
    EXPECT_EQ(g.GunButton->sprite, g.Gunssprite[c.picture]);
    // Every lock of both sides stands on a fresh load.
    for (const auto* row : {&g.ShotgunLock, &g.SniperLock}) {
      // Guns are bought for one load only, so a new world shows the whole row locked again.
      for (const auto& lock : *row) EXPECT_TRUE(On(lock));
    }

    EXPECT_FALSE(On(g.GunsPanel));
    ButtonNamed(w, kGunButtonName).Click();
    EXPECT_TRUE(On(g.GunsPanel));
    ButtonNamed(w, kGunButtonName).Click();
    EXPECT_FALSE(On(g.GunsPanel)) << "the gun button toggles the panel";
  }
}

TEST(GunPanel, AGunCostsTwentyCoinsAndNineteenOpenTheShopInstead) {
  struct Case {
    int coins;
    bool unlocks;
  };
  // The cases sit on the edge of the price: 20 is just enough, 19 is one short, and 75 shows that
  // only the price is taken, leaving 55.
  for (const Case c : {Case{20, true}, Case{19, false}, Case{75, true}}) {
    SCOPED_TRACE(std::to_string(c.coins) + " coins");
    GameWorld w({.level = kShotgunLevel, .intKeys = {{keys::kTotalScore, c.coins}}});
    w.Frames(2);
    GameManager& g = Shots();
    // Remembers the starting gun, so that the refused purchase can be shown to leave it in hand.
    WeaponUnit* first = g.CurrentWeapon.get();
    g.ShowGUnPanel();
    ButtonNamed(w, "ShotgunLock0").Click();
    if (c.unlocks) {
      EXPECT_EQ(Coins(w), c.coins - GameManager::kGunPrice);
      EXPECT_FALSE(On(g.ShotgunLock[0]));
      EXPECT_EQ(g.CurrentWeapon.get(), g.FpsWeapon->UnitOfSlot(2)) << "position 0 of the shotgun row is slot 2";
      EXPECT_EQ(Ticked(g.ShotgunTick), std::vector<int>{2});
      EXPECT_FALSE(On(g.ShopPanel));
      EXPECT_FALSE(On(g.GunsPanel)) << "choosing a gun puts the panel away";
      EXPECT_FLOAT_EQ(Time::Scale(), 1.0f);
      // The label has to follow the saved amount at once, with no frame in between.
      EXPECT_EQ(g.coinsText->text(), std::to_string(c.coins - GameManager::kGunPrice));
    } else {
      EXPECT_EQ(Coins(w), c.coins);
      EXPECT_TRUE(On(g.ShotgunLock[0]));
      EXPECT_EQ(g.CurrentWeapon.get(), first);
      EXPECT_EQ(Ticked(g.ShotgunTick), std::vector<int>{1});
      EXPECT_TRUE(On(g.ShopPanel));
      // The shop opens by stopping game time. Waiting with GameWorld::Run at this point would
      // therefore fail the test.
      EXPECT_FLOAT_EQ(Time::Scale(), 0.0f);
      // The shop's way back sets time running again.
      ButtonNamed(w, "ShopCloseButton").Click();
      EXPECT_FALSE(On(g.ShopPanel));
      EXPECT_FLOAT_EQ(Time::Scale(), 1.0f);
    }
  }
}

TEST(GunPanel, UnlockingTheFirstSniperLockSelectsSlotFourAndTicksEntryFour) {
  // 40 coins pay for two guns, so a second charge for the same rifle would be visible as 0 instead
  // of 20.
  GameWorld w({.level = kSniperLevel, .intKeys = {{keys::kTotalScore, 40}}});
  w.Frames(2);
  GameManager& g = Shots();
  // Locked guns, and the other family's, are out of the weapon keys' reach.
  for (int slot = 1; slot <= 5; ++slot) EXPECT_EQ(g.FpsWeapon->UnitOfSlot(slot)->inCycle, slot == 3) << slot;
  // Called with the lock's position. In the sniper row position 0 means slot 4, and position 1
  // means slot 5.
  g.UnlockGun(0);
  EXPECT_TRUE(g.FpsWeapon->UnitOfSlot(4)->inCycle) << "a bought gun joins them";
  EXPECT_FALSE(g.FpsWeapon->UnitOfSlot(5)->inCycle);
  EXPECT_EQ(g.CurrentWeapon.get(), g.FpsWeapon->UnitOfSlot(4));
  EXPECT_FALSE(On(g.SniperLock[0]));
  EXPECT_TRUE(On(g.SniperLock[1])) << "the other lock stays";
  EXPECT_EQ(Ticked(g.SniperTick), std::vector<int>{4});
  EXPECT_EQ(Coins(w), 20);
  // CurrentWeapon changes at once, but the inventory needs game time to put one gun away and raise
  // the other, so its own index is checked after the wait.
  w.Run(1.5);
  EXPECT_EQ(g.FpsWeapon->currentWeapon, 4) << "the inventory switched to the bought rifle";
  EXPECT_TRUE(g.FpsWeapon->UnitOfSlot(4)->gameObject().activeSelf());

  // Back to the free rifle through its card, then the bought one again: no second charge.
  g.ShowGUnPanel();
  // Cards carry the slot number in their name, so this is the rifle of slot 3, whereas lock names
  // count positions.
  ButtonNamed(w, "GunCard3").Click();
  EXPECT_EQ(g.CurrentWeapon.get(), g.FpsWeapon->UnitOfSlot(3));
  EXPECT_EQ(Ticked(g.SniperTick), std::vector<int>{3});
  // The lock is already gone, so the same call now only selects the rifle.
  g.UnlockGun(0);
  EXPECT_EQ(Coins(w), 20) << "a gun bought on this load is not paid for twice";
  EXPECT_EQ(g.CurrentWeapon.get(), g.FpsWeapon->UnitOfSlot(4));
  EXPECT_EQ(Ticked(g.SniperTick), std::vector<int>{4});
}

TEST(GunPanel, IndicesOutsideTheRowsAreLoggedAndChangeNothing) {
  GameWorld w({.level = kSniperLevel, .intKeys = {{keys::kTotalScore, 100}}});
  w.Frames(2);
  GameManager& g = Shots();
  WeaponUnit* first = g.CurrentWeapon.get();
  // Empties the log so that the count further down sees nothing from building the scene.
  platform::ClearRecentLog();
  g.UnlockGun(2);     // the sniper row has positions 0 and 1
  g.UnlockGun(-1);
  g.UpdateWeapon(1);  // a shotgun slot: no tick on the sniper side
  g.UpdateWeapon(17);
  g.UpdateWeapon(-3);
  g.SelectCustomWeapon(42);
  // The second argument names the slot directly instead of deriving it from the position. Both
  // have to be valid for the row, or neither the lock nor the purse may change.
  g.UnlockGun(0, 42);  // a lock that exists, a slot that does not
  g.UnlockGun(1, 1);   // a shotgun slot on the sniper side
  // 100 coins would pay for several guns, so an unchanged purse means the calls were turned down
  // for their index and not for lack of money.
  EXPECT_EQ(Coins(w), 100);
  EXPECT_EQ(g.CurrentWeapon.get(), first);
  EXPECT_TRUE(On(g.SniperLock[0]));
  EXPECT_TRUE(On(g.SniperLock[1]));
  EXPECT_EQ(Ticked(g.SniperTick), std::vector<int>{3});
  EXPECT_FALSE(On(g.ShopPanel));
  int lines = 0;
  for (const std::string& line : platform::RecentLog(64)) {
    if (line.find("gun panel:") != std::string::npos) ++lines;
  }
  // Eight bad calls were made above. The bound is a minimum because one call may log more than one
  // line.
  EXPECT_GE(lines, 8) << "each bad index says so";

  // A lock whose gun the inventory lacks takes no coins for it.
  g.FpsWeapon->weaponOrder.resize(4);
  // The inventory now ends at slot 3, so the slot 4 behind this lock does not exist. That must be
  // found out before the coins are taken and the lock removed.
  g.UnlockGun(0);
  EXPECT_EQ(Coins(w), 100);
  EXPECT_TRUE(On(g.SniperLock[0]));
  // Runs the scene on with the shortened inventory, so the per-frame code meets it too.
  w.Frames(3);
}

TEST(GunPanel, TheGunsOfAFamilyDifferAndTheBoughtOnesAreBetter) {
  GameWorld w({.level = kSniperLevel});
  w.Frames(2);
  PlayerWeapons& weapons = *Shots().FpsWeapon;
  // Slots 1 to 5 are read below, so the list needs at least six entries, counting slot 0.
  ASSERT_GE(weapons.slotCount(), 6);
  WeaponUnit& pump = *weapons.UnitOfSlot(1);
  WeaponUnit& automatic = *weapons.UnitOfSlot(2);
  EXPECT_GT(automatic.pellets, pump.pellets);
  EXPECT_GT(automatic.spreadAngle, pump.spreadAngle) << "a wider pattern";
  EXPECT_LT(automatic.zoomFov, pump.zoomFov);
  EXPECT_GT(automatic.hitForce, pump.hitForce);
  // Each bought rifle is compared with the one before it, 4 with 3 and 5 with 4, so quality must
  // rise at every step. A smaller field of view means a stronger zoom.
  for (int slot = 4; slot <= 5; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_LT(weapons.UnitOfSlot(slot)->zoomFov, weapons.UnitOfSlot(slot - 1)->zoomFov) << "a closer view";
    EXPECT_GT(weapons.UnitOfSlot(slot)->hitForce, weapons.UnitOfSlot(slot - 1)->hitForce);
  }
  // Sets drop duplicates, so five guns give five entries only when no two share a sound or a
  // picture.
  std::set<const platform::AudioClip*> sounds;
  std::set<const platform::Sprite*> pictures;
  for (int slot = 1; slot <= 5; ++slot) {
    sounds.insert(weapons.UnitOfSlot(slot)->fireSound.get());
    auto found = w.engine().FindAllObjects("GunPicture" + std::to_string(slot));
    ASSERT_EQ(found.size(), 1u);
    GameObject* picture = found.front();
    pictures.insert(picture->GetComponent<platform::Image>()->sprite);
  }
  EXPECT_EQ(sounds.size(), 5u) << "every gun sounds its own";
  EXPECT_EQ(pictures.size(), 5u) << "every gun has its own picture";
  // A single gun without a sound would still leave five distinct entries, one of them null. This
  // check rules that out.
  EXPECT_EQ(sounds.count(nullptr), 0u);
}

TEST(GunPanel, EveryGunFiresAWholeLevelWithoutReloadingAndEveryTryHasItsIcon) {
  GameWorld w({.level = kSniperLevel});  // loads the shipped levels
  // The default rig definition lists the guns of both families, so no scene of the other family
  // has to be loaded.
  const PlayerRigDef guns;
  for (const LevelDef& level : LevelCatalog::Current().levels) {
    const LevelManager& r = level.record;
    const auto& family = r.Weapon_Type == LevelManager::WeaponType::Shotgun ? guns.shotguns : guns.snipers;
    for (const GunDef& gun : family) {
      // A magazine at least as large as the number of tries means a level can be played to its
      // last try without a reload.
      EXPECT_GE(gun.bulletsPerClip, r.L_Try_No) << gun.name << " on a level of " << r.L_Try_No << " tries";
    }
    // The comparison is strict because the row needs one place more than there are tries: a level
    // of 5 tries needs at least 6 icons.
    EXPECT_LT(r.L_Try_No, kBulletIcons) << "the bullet row holds every try and the one past the last";
  }
}

TEST(GunPanel, EveryIconAndGunPictureHasItsPlaceInTheSpriteAtlas) {
  // The gun panel's pictures are the atlas's largest sprites after the scope:
  // with them and every icon it still has rows to spare, and none fell back
  // to the white square.
  platform::ClearRecentLog();
  // Asks for every icon first, then for the gun pictures below, so the atlas has to hold all of
  // them together.
  Icons::PaintAll();
  const PlayerRigDef guns;
  for (const auto* family : {&guns.snipers, &guns.shotguns}) {
    for (const GunDef& gun : *family) {
      // The white square is what a sprite falls back to when it gets no place, so being given it
      // means the picture is missing.
      EXPECT_NE(GunPicture(gun), platform::SpriteAtlas::Shared().White()) << gun.name;
    }
  }
  // Carries out the painting still queued. The log and the used rows are only meaningful after
  // this.
  platform::SpriteAtlas::Shared().PaintPending();
  for (const std::string& line : platform::RecentLog(50)) EXPECT_EQ(line.find("atlas is full"), std::string::npos) << line;
  // One eighth of the atlas rows must stay free. Failing here gives notice before sprites start to
  // be turned away.
  EXPECT_LE(platform::SpriteAtlas::Shared().UsedRows(), platform::SpriteAtlas::kHeight * 7 / 8)
      << "room for a few more icons";
}

// ---------------------------------------------------------------- rewards and the information panel

TEST(GameRewards, ACoinsRewardIsGrantedOnceThoughTwoComponentsPollTheFlag) {
  GameWorld w({.level = kSniperLevel, .intKeys = {{keys::kTotalScore, 10}}});
  w.Frames(2);
  GameManager& g = Shots();
  // The reward type is set before the flag is raised, because a component that sees the flag reads
  // the type to know what to grant.
  AdsManager::Instance->currentRewardAdType = RewardAdType::FixedCoins;
  AdsManager::giveReward = true;
  w.Frames(3);
  // 10 + 50 = 60. If both polling components had granted the reward, the purse would hold 110.
  EXPECT_EQ(Coins(w), 60);
  // Whoever takes the reward has to lower the flag, which is what keeps the next poll from
  // granting it again.
  EXPECT_FALSE(AdsManager::giveReward.load());
  EXPECT_TRUE(On(g.infoPanel));
  EXPECT_EQ(InfoTitle(), "CONGRATS");
  EXPECT_EQ(g.descriptionText->text(), "YOU HAVE GOT 50 COINS. \nENJOY.");
  EXPECT_EQ(g.iconImage->sprite, g.coinsSprite);
  EXPECT_EQ(g.coinsText->text(), "60");

  // The panel stays until its button hides it.
  w.Run(2.0);
  EXPECT_TRUE(On(g.infoPanel));
  ButtonNamed(w, "InfoCloseButton").Click();
  EXPECT_FALSE(On(g.infoPanel));
}

TEST(GameRewards, TheShopsCoinPackAddsItsCoinsUnderCongratsOnceTheStoreSoldIt) {
  GameWorld w({.level = kShotgunLevel, .intKeys = {{keys::kTotalScore, 5}}});
  w.Frames(2);
  GameManager& g = Shots();
  // 5 coins do not cover the price of 20, so the attempt to unlock opens the shop.
  g.UnlockGun(0);
  ASSERT_TRUE(On(g.ShopPanel));
  // Steps frames and not seconds, since the open shop holds game time at zero and the store has to
  // answer all the same.
  w.Frames(60);  // the store's prices and connection
  ButtonNamed(w, "ShopBuyCoinsButton").Click();
  w.Frames(60);
  // The button only brings up the store's sheet. Coins may be added after the sheet is confirmed,
  // not on the click.
  EXPECT_EQ(Coins(w), 5) << "nothing before the store says the purchase went through";
  ASSERT_NE(platform::SandboxStore(), nullptr);
  ASSERT_TRUE(platform::SandboxStore()->Sheet());
  EXPECT_EQ(platform::SandboxStore()->Sheet()->productId, kShopCoinProduct);
  platform::SandboxStore()->Act(platform::PurchaseSheetAction::Buy);
  w.Frames(60);
  EXPECT_EQ(Coins(w), 5 + kShopCoinPack);
  EXPECT_EQ(InfoTitle(), "CONGRATS");
  EXPECT_EQ(g.descriptionText->text(), "YOU HAVE GOT " + std::to_string(kShopCoinPack) + " COINS. \nENJOY.");
  ButtonNamed(w, "ShopCloseButton").Click();
  // The same lock that led to the shop before is now paid for, which shows that the refused
  // attempt left it intact.
  g.UnlockGun(0);
  EXPECT_EQ(Coins(w), 5 + kShopCoinPack - GameManager::kGunPrice) << "now the gun can be bought";
  // Neither a negative nor a zero amount may change the purse.
  g.GiveReward(-50);
  g.GiveReward(0);
  EXPECT_EQ(Coins(w), 5 + kShopCoinPack - GameManager::kGunPrice) << "a grant never takes coins";
}

// Rewarded buttons on the sandbox networks: `ready` says which rewarded videos fill.
GameWorldDef AdsDef(const char* priority, bool admob, bool unity, bool facebook, bool online = true) {
  GameWorldDef def{.level = kSniperLevel, .online = online};
  // Everything is captured by value because the function runs later, inside the GameWorld
  // constructor, when the arguments of AdsDef are gone. The priority is kept as a pointer, so
  // callers have to pass text that lives on, such as a literal.
  def.sandbox = [=](platform::SandboxSettings& s) {
    for (auto& net : s.networks) {
      // Short delays bring initialisation and loading well inside the time RunUntilReady allows.
      net.init.latency = 0.1;
      for (auto& k : net.kinds) k.latency = 0.2;
    }
    s.firebase.dependencyLatency = 0.1;
    s.firebase.fetchLatency = 0.2;
    s.firebase.remote["Ads_Priority"] = priority;
    // A fill rate of 1 or 0 takes chance out of the sandbox: a rewarded video either always loads
    // or never does.
    s.network(SandboxNetwork::AdMob).kinds[static_cast<std::size_t>(SandboxAdKind::Rewarded)].fill = admob ? 1.0 : 0.0;
    s.network(SandboxNetwork::UnityAds).kinds[static_cast<std::size_t>(SandboxAdKind::Rewarded)].fill = unity ? 1.0 : 0.0;
    s.network(SandboxNetwork::AudienceNetwork).kinds[static_cast<std::size_t>(SandboxAdKind::Rewarded)].fill =
        facebook ? 1.0 : 0.0;
  };
  return def;
}

// Steps until the rewarded videos that fill have loaded (the manager starts its
// loads a few seconds in), or 10 s; then half a second more for the others.
void RunUntilReady(GameWorld& w, bool admob, bool unity, bool facebook) {
  // At most 40 steps of 0.25 s, which is 10 s. A network that is not expected to fill counts as
  // ready at once, so the condition also demands 3 s of game time; without it a case with no video
  // at all would stop before the manager had begun loading. Expected videos that never arrive, as
  // when offline, use up the full 10 s without failing here.
  for (int i = 0; i < 40; ++i) {
    AdsManager& a = *AdsManager::Instance;
    if ((!admob || a.IsAdmobRewardedVideoLoaded()) && (!unity || a.IsUnityRewardedVideoLoaded()) &&
        (!facebook || a.IsFacebookRewardedVideoLoaded()) && w.engine().time().time > 3.0) {
      break;
    }
    w.Run(0.25);
  }
  w.Run(0.5);
}

TEST(GameRewards, TheRewardedButtonFollowsTheRemotePriorityOrSaysWhyNot) {
  struct Case {
    const char* name;
    const char* priority;
    bool admob, unity, facebook, online;
    std::optional<SandboxNetwork> shown;
    const char* title;  // the information panel's, "" when it stays hidden
  };
  // Priority 2 prefers Audience Network but falls through to Unity Ads when that is the only one
  // ready, and priority 3 starts with Unity Ads. An unknown priority shows neither a video nor a
  // message, while having nothing to show and being offline each have a message of their own.
  const Case cases[] = {
      {"priority 2, only Unity Ads ready", "2", false, true, false, true, SandboxNetwork::UnityAds, ""},
      {"priority 2, all ready", "2", true, true, true, true, SandboxNetwork::AudienceNetwork, ""},
      {"priority 3, all ready", "3", true, true, true, true, SandboxNetwork::UnityAds, ""},
      {"priority 2, nothing ready", "2", false, false, false, true, std::nullopt, "INFO"},
      {"unknown priority", "7", true, true, true, true, std::nullopt, ""},
      {"offline", "2", true, true, true, false, std::nullopt, "NETWORK ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new world, since the priority and the fill rates are fixed when the sandbox
    // starts.
    GameWorld w(AdsDef(c.priority, c.admob, c.unity, c.facebook, c.online));
    RunUntilReady(w, c.admob, c.unity, c.facebook);
    GameManager& g = Shots();
    g.ShowGUnPanel();
    ButtonNamed(w, "GunsPanelCoinsButton").Click();
    auto creative = w.ads().Creative();
    // No creative becomes nullopt, so the cases that expect nothing on screen go through the same
    // comparison.
    EXPECT_EQ(creative ? std::optional(creative->network) : std::nullopt, c.shown);
    if (creative) {
      EXPECT_EQ(creative->kind, platform::CreativeKind::Rewarded);
    }
    // An empty title in the table means that the panel has to stay hidden.
    EXPECT_EQ(On(g.infoPanel), *c.title != '\0');
    if (*c.title) {
      EXPECT_EQ(InfoTitle(), c.title);
    }
    if (std::string(c.title) == "INFO") {
      EXPECT_EQ(g.descriptionText->text(), "NO AD AVAILABLE RIGHT NOW. \nPLEASE TRY LATER.");
      EXPECT_EQ(g.iconImage->sprite, g.noAdAvailableSprite);
    }
    if (!c.online) {
      EXPECT_EQ(g.descriptionText->text(), "NO INTERNET CONNECTION AVAILABLE. \nPLEASE TRY LATER.");
      EXPECT_EQ(g.iconImage->sprite, g.noInternetSprite);
    }
  }
}

TEST(GameRewards, EachRewardedButtonOfTheGameSceneSetsItsReward) {
  struct Case {
    const char* button;
    RewardAdType type;
  };
  const Case cases[] = {{"GunsPanelCoinsButton", RewardAdType::FixedCoins},
                        {"ShopCoinsButton", RewardAdType::FixedCoins},
                        {"SkipButton", RewardAdType::SkipLevel},
                        {"WatchButton", RewardAdType::RemoveAds}};
  // With priority 1 and all three networks ready, AdMob is the one expected to show each video.
  GameWorld w(AdsDef("1", true, true, true));
  RunUntilReady(w, true, true, true);
  // The screens the buttons sit on.
  GameManager& g = Shots();
  g.GunsPanel->SetActive(true);
  g.ShopPanel->SetActive(true);
  // The screens are switched on by hand, so the test need not lose or win a level to reach their
  // buttons.
  w.screens().Fail_UI->gameObject().SetActive(true);
  w.screens().removeAdsPanel->SetActive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Plants a type that no button in the table sets, so a button that forgets to set its own
    // cannot pass on the value left by the one before it.
    AdsManager::Instance->currentRewardAdType = RewardAdType::Revive;
    ButtonNamed(w, c.button).Click();
    EXPECT_EQ(AdsManager::Instance->currentRewardAdType, c.type);
    auto creative = w.ads().Creative();
    ASSERT_TRUE(creative) << "the button starts a rewarded advertisement";
    EXPECT_EQ(creative->network, SandboxNetwork::AdMob);
    // The video has to be closed before the next button is tried, and Done confirms that the
    // sandbox accepted the skip.
    ASSERT_EQ(w.ads().Act(platform::CreativeAction::Skip), platform::CreativeResult::Done);
    // The next video of the network loads before the next button is tried.
    RunUntilReady(w, true, true, true);
  }
}

TEST(GameRewards, RemovingAdsForGoodIsBoughtFromTheStoreThenOpensTheSuccessScreenUnderAdsRemoved) {
  GameWorld w({.level = 4});
  w.Frames(2);
  GameManager& g = Shots();
  GUIManager& gui = w.screens();
  gui.removeAdsPanel->SetActive(true);  // the offer after a won level
  w.Frames(60);                          // the store's prices and connection
  platform::SandboxBilling& store = *platform::SandboxStore();
  // Cancelled on the store's sheet: nothing changes and the offer stays.
  ButtonNamed(w, "RemoveAdsButton").Click();
  w.Frames(60);
  ASSERT_TRUE(store.Sheet());
  store.Act(platform::PurchaseSheetAction::Cancel);
  w.Frames(60);
  // After a cancel both the saved key and the flag in memory must still say that advertisements
  // are on.
  EXPECT_EQ(w.engine().store().GetInt(keys::kRemoveAds), 0);
  EXPECT_FALSE(AdsManager::isAdsRemoved.load());
  EXPECT_TRUE(gui.removeAdsPanel->activeSelf());
  EXPECT_FALSE(On(g.infoPanel));

  // The second attempt starts from the offer that stayed open, so a cancelled purchase must not
  // block a later one.
  ButtonNamed(w, "RemoveAdsButton").Click();
  w.Frames(60);
  ASSERT_TRUE(store.Sheet());
  EXPECT_EQ(store.Sheet()->price, "$2.99");
  store.Act(platform::PurchaseSheetAction::Buy);
  w.Frames(60);
  // The saved key carries the purchase over to the next start, and the flag makes it count in the
  // running game, so both have to change.
  EXPECT_EQ(w.engine().store().GetInt(keys::kRemoveAds), 1);
  EXPECT_TRUE(AdsManager::isAdsRemoved.load());
  EXPECT_FALSE(gui.removeAdsPanel->activeSelf());
  // The offer stands between the won level and its success screen, so buying has to close the one
  // and open the other. The information panel then appears on top of it.
  EXPECT_TRUE(gui.Success_UI->gameObject().activeSelf());
  EXPECT_TRUE(On(g.infoPanel));
  EXPECT_EQ(InfoTitle(), "ADS REMOVED");
  EXPECT_EQ(g.descriptionText->text(), "ADS REMOVED. \nENJOY.");
  EXPECT_EQ(g.iconImage->sprite, g.purchaseSprite);
}

TEST(GameRewards, TheFifthWatchedVideoShowsItsAdsRemovedWithThePurchaseIcon) {
  // Four videos are already on record, so the one call below is the fifth and reaches the limit.
  GameWorld w({.level = 4, .intKeys = {{keys::kWatchAds, 4}}});
  w.Frames(2);
  GameManager& g = Shots();
  w.screens().RemoveAdsOnWatchAds();
  EXPECT_TRUE(On(g.infoPanel));
  EXPECT_EQ(InfoTitle(), "ADS REMOVED");
  EXPECT_EQ(g.iconImage->sprite, g.purchaseSprite);
}

TEST(GameRewards, TheGamePanelLeavesTheRewardDispatchWithItsScene) {
  GameWorld w({.level = kSniperLevel});
  w.Frames(2);
  // The scene registers its panel with the dispatch, whose static members outlive the scene. The
  // check makes sure there is a registration to lose.
  EXPECT_TRUE(RewardDispatch::gameInfoPanel.alive());
  w.engine().scenes().LoadScene("MainMenu");
  w.Frames(2);
  EXPECT_FALSE(RewardDispatch::gameInfoPanel.alive());
  // Being no longer alive is not enough: the stored callback must be empty too, since it could
  // hold on to objects of the scene that was left.
  EXPECT_FALSE(RewardDispatch::gameInfoPanel.call) << "nothing of the old scene is kept";
}


// A gun pitched up or down plays its family's shot at another rate; the
// copy is made when the shot is first heard, not when the rig is built.
TEST(GunPanel, APitchedGunPlaysItsFamilysShotAtItsOwnRate) {
  const PlayerRigDef guns;
  // Takes the guns of both families, as either may hold pitched ones.
  std::vector<GunDef> all = guns.shotguns;
  all.insert(all.end(), guns.snipers.begin(), guns.snipers.end());
  int pitched = 0;
  for (const GunDef& gun : all) {
    SCOPED_TRACE(gun.name);
    const platform::AudioClipPtr clip = GunShotSound(gun);
    ASSERT_NE(clip, nullptr);
    // The second request has to return the same clip object, not an equal copy made anew.
    EXPECT_EQ(GunShotSound(gun), clip) << "made once for the run";
    const GameClips& clips = GameClips::Shared();
    const platform::AudioClipPtr& base = gun.category == 0 ? clips.rifleShot : clips.shotgunBlast;
    // A pitch within 0.001 of 1 counts as unpitched, and such a gun uses the family's clip itself
    // with no copy.
    if (std::abs(gun.soundPitch - 1.0f) < 1e-3f) {
      EXPECT_EQ(clip, base);
      continue;
    }
    ++pitched;
    EXPECT_NE(clip, base);
    // The samples are left as they are and only the playing rate differs, so the length is divided
    // by the pitch: one second at a pitch of 1.25 lasts 0.8 s.
    EXPECT_EQ(clip->samples(), base->samples());
    EXPECT_NEAR(clip->length(), base->length() / gun.soundPitch, 0.01f);
  }
  // Without this the test would pass with no gun pitched at all, because the checks on the copy
  // would never run.
  EXPECT_GT(pitched, 0) << "the shop has pitched guns";
}

}  // namespace
}  // namespace marksman
