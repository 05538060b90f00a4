/*
 * Builds the weapon-choosing interface of the game scene and connects it to a GameManager. Gun
 * pictures are drawn from the guns' own models into atlas sprites, which the corner button and the
 * cards then show. BuildGunPanel lays out the button, one row of cards per weapon family and the
 * coin shop, while BuildInfoPanel adds the message panel and the callbacks for purchases. Both
 * store handles to what they create in the GameManager, and the buttons call back into it, so it
 * is the state that everything here shares. The panels are built complete and then switched off,
 * ready to be shown later.
 */
#include "scenes/gun_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "ads_services/product_price.h"
#include "assets/gun_models.h"
#include "ads_services/purchase_manager.h"
#include "level_play/game_manager.h"
#include "level_play/player_weapon_type.h"
#include "menus/audio_manger.h"
#include "menus/set_reward_type.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/sprite_painter.h"
#include "assets/icons.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// ---------------------------------------------------------------- gun pictures
// Side views of the guns' own models (assets/gun_models.h), muzzle to the
// right, in design units 0..320 x 0..100 (y down): the same parts, proportions
// and colours as the gun in the hands.

vec4 Tone(vec4 c, float by) { return vec4(glm::clamp(vec3(c) * by + vec3(0.04f * by), 0.0f, 1.0f), c.w); }

// Works in two passes over the same outlines: rims first, then fills. Every point goes through
// `place`, so both passes share one scale and one origin.
void PaintGunModel(SpritePainter& p, const GunModel& model) {
  const std::vector<GunOutline> outlines = SideOutlines(model);
  // The bounds start inside out, so the first point sets both corners.
  vec2 lo(1e9f), hi(-1e9f);
  for (const GunOutline& o : outlines) {
    for (vec2 q : o.points) {
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
  }
  // A model with no points leaves the bounds inside out, and a flat one has no width or height.
  // Both stop here, before the divisions below.
  if (outlines.empty() || hi.x <= lo.x || hi.y <= lo.y) return;
  // The smaller ratio wins, so the gun keeps its proportions and leaves a margin inside 320 x 100.
  // A model 4 units long and 1 high gives min(76, 90) = 76 and is painted 304 x 76.
  const float scale = std::min(304.0f / (hi.x - lo.x), 90.0f / (hi.y - lo.y));
  const vec2 middle = (lo + hi) * 0.5f;
  // The middle of the model lands on (160, 50). The y term is subtracted because the model's y
  // points up and the picture's points down.
  auto place = [&](vec2 q) { return vec2(160.0f + (q.x - middle.x) * scale, 50.0f - (q.y - middle.y) * scale); };
  std::vector<vec2> shape;
  // A pale rim round the whole gun first, so dark steel reads on the dark card.
  for (const GunOutline& o : outlines) {
    vec2 centre(0.0f);
    for (vec2 q : o.points) centre += place(q);
    // The max keeps an outline without points from dividing by zero.
    centre /= static_cast<float>(std::max<std::size_t>(o.points.size(), 1));
    shape.clear();
    for (vec2 q : o.points) {
      const vec2 at = place(q);
      const vec2 out = at - centre;
      const float length = glm::length(out);
      // Each corner moves 1.6 units straight away from the mean of the part's corners. A corner
      // that lies on that mean has no direction to move in, so it stays where it is instead of
      // being divided by a length near zero.
      shape.push_back(length > 1e-3f ? at + out / length * 1.6f : at);
    }
    p.Polygon(shape, vec4(0.75f, 0.8f, 0.88f, 0.35f));
  }
  // The fills need a loop of their own: painted in the loop above, a later part's rim would lie
  // over an earlier part's fill.
  for (const GunOutline& o : outlines) {
    shape.clear();
    // The top and bottom are measured for each part after placing, so every part runs through its
    // whole gradient however small it is.
    float top = 1e9f, bottom = -1e9f;
    for (vec2 q : o.points) {
      shape.push_back(place(q));
      top = std::min(top, shape.back().y);
      bottom = std::max(bottom, shape.back().y);
    }
    // The surface's enum value is the index into the model's colours, so a new kind of surface
    // needs a colour at the matching place.
    const vec4 base = model.colors[static_cast<std::size_t>(o.surface)];
    // Lenses take a fixed blue gradient instead of the model's colour, and the `continue` keeps
    // them from getting a sheen.
    if (o.surface == GunSurface::Lens) {
      p.Polygon(shape, Paint(vec4(0.75f, 0.92f, 1.0f, 1.0f), vec4(0.2f, 0.45f, 0.75f, 1.0f), {0, top}, {0, bottom}));
      continue;
    }
    // Lit from above: each part bright along its top, darker underneath.
    p.Polygon(shape, Paint(Tone(base, 1.7f), Tone(base, 0.75f), {0, top}, {0, bottom}));
    // Parts 3 units high or less get no sheen, as a line at least 1 unit thick would cover too
    // much of them. A barrel 10 units high gets one 1.2 thick, 3 units below its top.
    if ((o.kind == GunPartKind::Barrel || o.kind == GunPartKind::Scope) && bottom - top > 3.0f) {
      // The sheen along a round part.
      float left = 1e9f, right = -1e9f;
      for (vec2 q : shape) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
      }
      const float y = top + (bottom - top) * 0.3f;
      p.Line({left + 2.0f, y}, {right - 2.0f, y}, std::max(1.0f, (bottom - top) * 0.12f), vec4(1.0f, 1.0f, 1.0f, 0.22f));
    }
  }
}

// ---------------------------------------------------------------- layout

const UiTheme& T() { return Theme(); }

// A screen-wide shade that eats the touches under a modal card.
Image& Shade(GameObject& canvas, const char* name, float alpha) {
  Image& shade = CreateImage(canvas, name, {.place = {Anchor::Center, {0, 0}, {1920, 1080}}, .sprite = nullptr, .color = {0.02f, 0.03f, 0.07f, alpha}});
  shade.GetComponent<RectTransform>()->Stretch();
  return shade;
}

// A zoomFov of 8 gives 60 / 8 = 7.5 and "ZOOM x7.5", while 20 gives "ZOOM x3" without a needless
// ".0". The floor of 1 degree avoids a division by zero and limits the figure to x60.
std::string Figures(const GunDef& gun) {
  // What sets the guns apart, in the player's terms.
  // Magnification against the unzoomed view of 60 degrees, a tenth at a time below 10.
  const float zoom = 60.0f / std::max(gun.zoomFov, 1.0f);
  const int tenths = static_cast<int>(std::lround(zoom * 10.0f));
  char text[96];
  // Testing the rounded tenths also settles values just under 10: 9.97 becomes 100 tenths, fails
  // the second test and prints as "x10", not "x10.0".
  if (zoom < 10.0f && tenths % 10 != 0) {
    std::snprintf(text, sizeof text, "ZOOM x%d.%d", tenths / 10, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "ZOOM x%ld", std::lround(zoom));
  }
  std::string line = text;
  // Category 0 is the sniper family, which has no pellet line, so its cards show two lines and the
  // others three.
  if (gun.category != 0) {
    std::snprintf(text, sizeof text, "\n%d PELLETS", gun.pellets);
    line += text;
  }
  std::snprintf(text, sizeof text, "\nPOWER %ld", std::lround(gun.hitForce));
  line += text;
  return line;
}

// What BuildSide needs to know about one weapon family. The gun list and the two handle lists
// belong to the caller and are only pointed to; `box` is the result and stays null until BuildSide
// has run.
struct Side {
  const char* boxName;
  const char* lockPrefix;
  PlayerWeaponType::WeaponType type;
  int firstSlot;
  int lockOffset;
  const std::vector<GunDef>* guns;
  GameObject* box = nullptr;
  std::vector<Ref<GameObject>>* ticks;
  std::vector<Ref<GameObject>>* locks;
};

// Makes one card per gun, all centred on the same spot of the panel as the other family's row. The
// first gun is free, and each later one gets a lock button over its card.
void BuildSide(GameObject& panel, GameManager& shots, Side& side) {
  GameObject& box = CreatePanel(panel, side.boxName, {.place = {Anchor::Center, {0, 0}, {1180, 380}}, .color = glm::vec4(0.0f), .shadow = false});
  // Only holds the cards: a press between them, or on the close button it reaches under, is not its own.
  if (auto* image = box.GetComponent<Image>()) image->raycastTarget = false;
  side.box = &box;
  const int count = static_cast<int>(side.guns->size());
  const float cardWidth = 340.0f;
  const float gap = 40.0f;
  // This is the centre of the leftmost card, chosen so that the row is centred in the box. Three
  // guns give -0.5 * (1020 + 80) + 170 = -380, so the cards stand at -380, 0 and 380 and take 1100
  // of the box's 1180.
  const float start = -0.5f * (static_cast<float>(count) * cardWidth + static_cast<float>(count - 1) * gap) + 0.5f * cardWidth;
  // Tick rows are indexed by slot: every slot of this side has an entry.
  side.ticks->assign(static_cast<std::size_t>(side.firstSlot + count), Ref<GameObject>());
  // Unlike the ticks, the locks are indexed by position in the row, starting at the second gun,
  // and the list is refilled from empty.
  side.locks->clear();
  for (int i = 0; i < count; ++i) {
    const GunDef& gun = (*side.guns)[static_cast<std::size_t>(i)];
    const int slot = side.firstSlot + i;
    const float x = start + static_cast<float>(i) * (cardWidth + gap);
    // Names carry the slot and not the place in the row, so they stay unique across both sides as
    // long as the families' slot ranges do not overlap.
    const std::string n = std::to_string(slot);
    Button& card = CreateButton(box, "GunCard" + n, {.place = {Anchor::Center, {x, 0}, {cardWidth, 360}}, .label = "", .color = T().panelInner});
    PlayerWeaponType& entry = card.gameObject().AddComponent<PlayerWeaponType>();
    entry.weaponName = gun.name;
    entry.weaponType = side.type;
    entry.weaponIndex = slot;
    entry.isLocked = i > 0;
    // `slot` is captured by value because it ends with this pass of the loop. `shots` is captured
    // by reference, so it has to outlive any press of the card.
    card.onClick.AddListener("SelectCustomWeapon", shots, [&shots, slot] { shots.SelectCustomWeapon(slot); });
    card.onClick.AddListener("UpdateWeapon", shots, [&shots, slot] { shots.UpdateWeapon(slot); });
    Image& picture = CreateImage(card.gameObject(), "GunPicture" + n, {.place = {Anchor::Top, {0, -40}, {300, 94}}, .sprite = GunPicture(gun)});
    picture.preserveAspect = true;
    // The card's pictures and labels let touches through, so a press on any of them counts as a
    // press on the card.
    picture.raycastTarget = false;
    CreateLabel(card.gameObject(), "GunName" + n, {.place = {Anchor::Center, {0, -10}, {320, 50}}, .text = gun.name, .fontSize = 34, .color = T().text,
                .alignment = TextAlign::MiddleCenter, .bold = true})
        .raycastTarget = false;
    CreateLabel(card.gameObject(), "GunFigures" + n, {.place = {Anchor::Bottom, {0, 20}, {320, 104}}, .text = Figures(gun), .fontSize = 28,
                .color = T().textMuted, .alignment = TextAlign::MiddleCenter, .bold = true})
        .raycastTarget = false;
    Image& tick = CreateImage(card.gameObject(), "GunTick" + n, {.place = {Anchor::TopRight, {-12, -12}, {64, 64}},
                              .sprite = Icons::PurchaseTick()});
    tick.raycastTarget = false;
    // Every tick starts hidden, even the free gun's; the handle stored below is how it is reached
    // later.
    tick.gameObject().SetActive(false);
    (*side.ticks)[static_cast<std::size_t>(slot)] = tick.gameObject();
    if (i == 0) continue;  // the level's first gun is free

    // The lock covers the whole card, so a locked gun can only be bought.
    const int position = i - 1;
    Button& lock = CreateButton(card.gameObject(), side.lockPrefix + std::to_string(position),
                                {.place = {Anchor::Center, {0, 0}, {cardWidth, 360}}, .label = "", .color = glm::vec4(0.03f, 0.04f, 0.08f, 0.62f)});
    // The position counts from the first gun that is bought: the third gun of a row passes 1. Both
    // families pass the same numbers, so the position alone does not tell which row was pressed.
    lock.onClick.AddListener("UnlockGun", shots, [&shots, position] { shots.UnlockGun(position); });
    // The name and figures show through the shade: the player sees what the coins buy.
    CreateImage(lock.gameObject(), "LockIcon", {.place = {Anchor::TopLeft, {12, -12}, {56, 56}}, .sprite = Icons::Lock()}).raycastTarget = false;
    GameObject& price = CreatePanel(lock.gameObject(), "LockPrice", {.place = {Anchor::Top, {0, -48}, {190, 80}}, .color = T().accent, .shadow = false});
    CreateImage(price, "PriceCoin", {.place = {Anchor::Left, {14, 0}, {56, 56}}, .sprite = Icons::Coin()}).raycastTarget = false;
    CreateLabel(price, "PriceText", {.place = {Anchor::Right, {-16, 0}, {100, 70}}, .text = std::to_string(GameManager::kGunPrice), .fontSize = 46,
                .color = T().text, .alignment = TextAlign::MiddleCenter, .bold = true})
        .raycastTarget = false;
    // Only guns with a lock reach this line, so a lock's index in the list equals the position its
    // button passes to UnlockGun.
    side.locks->push_back(lock.gameObject());
  }
}

// A rewarded-advertisement button for coins.
Button& CoinsAdButton(GameObject& parent, const char* name, const Place& place, const char* label, GameManager& shots) {
  Button& b = CreateButton(parent, name, {.place = place, .label = label, .color = T().positive, .fontSize = 36});
  CreateImage(b.gameObject(), "AdIcon", {.place = {Anchor::Left, {24, 0}, {56, 56}}, .sprite = Icons::Play()}).raycastTarget = false;
  SetRewardType& reward = b.gameObject().AddComponent<SetRewardType>();
  reward.currentRewardAdType = RewardAdType::FixedCoins;
  // Registered ahead of WatchAD, so that with listeners run in the order they were added the kind
  // of reward is set before the advertisement is asked for.
  b.onClick.AddListener("SetCurrentRewardAdType", reward, [&reward] { reward.SetCurrentRewardAdType(); });
  b.onClick.AddListener("WatchAD", shots, [&shots] { shots.WatchAD(); });
  return b;
}

}  // namespace

// The sprite's name is its key in the atlas and holds only the family and the look, so guns that
// agree in both share one picture. A look outside the range is clamped: a sniper's 7 becomes
// "GunModelSniper2". The sprite is 512 pixels for 320 design units, or 1.6 per unit, which makes
// its 160 pixels the 100 units of height. Painting is deferred, so the lambda holds its own values
// and not a reference to `gun`.
const Sprite* GunPicture(const GunDef& gun) {
  const bool sniper = gun.category == 0;
  const int look = std::clamp(gun.look, 0, sniper ? 2 : 1);
  const std::string name = std::string(sniper ? "GunModelSniper" : "GunModelShotgun") + std::to_string(look);
  return SpriteAtlas::Shared().GetOrAddDeferred(
      name, 512, 160, [gunName = gun.name, sniper, look](SpritePainter& p) { PaintGunModel(p, DescribeGun(gunName, sniper ? 0 : 1, look)); },
      glm::vec4(0.0f), 320.0f);
}

void BuildGunPanel(GameObject& canvas, GameManager& shots, const PlayerRigDef& guns) {
  // The gun button in the bottom left corner, with the level's family on it.
  // Top left under the bullet row: the banner advertisement takes the bottom
  // edge at every screen shape, so the button stays clear of it.
  Button& frame = CreateButton(canvas, kGunButtonName, {.place = {Anchor::TopLeft, {24, -140}, {250, 150}}, .label = "", .color = T().panel});
  frame.onClick.AddListener("ShowGUnPanel", shots, [&shots] { shots.ShowGUnPanel(); });
  Image& picture = CreateImage(frame.gameObject(), "GunButtonPicture", {.place = {Anchor::Center, {0, 12}, {220, 70}},
                               .sprite = Icons::Shotgun()});
  picture.preserveAspect = true;
  picture.raycastTarget = false;
  CreateLabel(frame.gameObject(), "GunButtonText", {.place = {Anchor::Bottom, {0, 10}, {220, 40}}, .text = "GUNS", .fontSize = 30, .color = T().gold,
              .alignment = TextAlign::MiddleCenter, .bold = true})
      .raycastTarget = false;
  // The handle is to the picture inside the button, not to the button itself, so the icon can
  // change without touching the frame.
  shots.GunButton = picture;
  // Index 0 is the shotgun family and 1 the snipers. Each shows its first gun, and the plain icon
  // stands in for an empty list, where front() would be undefined.
  shots.Gunssprite = {guns.shotguns.empty() ? Icons::Shotgun() : GunPicture(guns.shotguns.front()),
                      guns.snipers.empty() ? Icons::SniperRifle() : GunPicture(guns.snipers.front())};

  // The panel: the coin balance, a side per family, a rewarded button for coins.
  // From the bottom edge, above the banner; low enough to pass under the gun
  // button where the screen is narrow (4:3, 16:9 with a notch).
  GameObject& panel = CreatePanel(canvas, kGunsPanelName, {.place = {Anchor::Bottom, {0, 104}, {1280, 620}}});
  CreateLabel(panel, "GunsPanelTitle", {.place = {Anchor::TopLeft, {50, -30}, {500, 80}}, .text = "CHOOSE YOUR GUN", .fontSize = 52, .color = T().gold,
              .alignment = TextAlign::MiddleLeft, .bold = true});
  GameObject& balance = CreatePanel(panel, "GunsPanelCoins", {.place = {Anchor::Top, {250, -34}, {240, 72}}, .color = T().panelInner, .shadow = false});
  CreateImage(balance, "GunsPanelCoinIcon", {.place = {Anchor::Left, {16, 0}, {52, 52}}, .sprite = Icons::Coin()});
  shots.coinsText = CreateLabel(balance, "GunsPanelCoinsText", {.place = {Anchor::Right, {-20, 0}, {150, 64}}, .text = "0", .fontSize = 42, .color = T().text,
                                .alignment = TextAlign::MiddleRight, .bold = true});
  Button& close = CreateIconButton(panel, "GunsPanelCloseButton", {.place = {Anchor::TopRight, {-24, -24}, {96, 96}}, .icon = Icons::Close(),
                                   .color = T().negative});
  // The same call as the gun button's: one handler both opens and closes the panel.
  close.onClick.AddListener("ShowGUnPanel", shots, [&shots] { shots.ShowGUnPanel(); });
  // Both sides are locals that point into `shots` and `guns`. No listener captures a Side, so they
  // may end with this function.
  Side shotgunSide{"ShotgunBox",     "ShotgunLock", PlayerWeaponType::WeaponType::Shotgun, kShotgunSlot,
                   GameManager::kShotgunLockSlotOffset, &guns.shotguns, nullptr, &shots.ShotgunTick, &shots.ShotgunLock};
  Side sniperSide{"SniperBox",      "SniperLock", PlayerWeaponType::WeaponType::sniper, kSniperSlot,
                  GameManager::kSniperLockSlotOffset, &guns.snipers, nullptr, &shots.SniperTick, &shots.SniperLock};
  BuildSide(panel, shots, shotgunSide);
  BuildSide(panel, shots, sniperSide);
  // Read only after both BuildSide calls, as the box pointers are null before them.
  shots.ShotgunBox = *shotgunSide.box;
  shots.SniperBox = *sniperSide.box;
  // The 50 is plain text here and in the shop's first tile, while the pack's caption comes from
  // kShopCoinPack. A change of the reward has to be made in both captions by hand.
  CoinsAdButton(panel, "GunsPanelCoinsButton", {Anchor::Bottom, {0, 28}, {520, 96}}, "FREE 50 COINS", shots);
  panel.SetActive(false);
  shots.GunsPanel = panel;

  // The shop: opened with time stopped when a gun costs more than the balance.
  Image& shop = Shade(canvas, kShopPanelName, 0.7f);
  GameObject& card = CreatePanel(shop.gameObject(), "ShopCard", {.place = {Anchor::Center, {0, 0}, {1000, 700}}});
  CreateLabel(card, "ShopTitle", {.place = {Anchor::Top, {0, -40}, {900, 90}}, .text = "NOT ENOUGH COINS", .fontSize = 64, .color = T().gold,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateLabel(card, "ShopText", {.place = {Anchor::Top, {0, -140}, {900, 60}},
              .text = "A NEW GUN COSTS " + std::to_string(GameManager::kGunPrice) + " COINS", .fontSize = 38, .color = T().textMuted,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  char packCaption[32];
  std::snprintf(packCaption, sizeof packCaption, "+%d COINS", kShopCoinPack);
  for (int i = 0; i < 2; ++i) {
    const bool watch = i == 0;
    // Centres at -220 and 220 with a width of 380 leave 60 units between the tiles.
    GameObject& tile = CreatePanel(card, watch ? "ShopWatchTile" : "ShopPackTile",
                                   {.place = {Anchor::Center, {watch ? -220.0f : 220.0f, -20}, {380, 320}}, .color = T().panelInner, .shadow = false});
    CreateImage(tile, watch ? "ShopWatchIcon" : "ShopPackIcon", {.place = {Anchor::Top, {0, -24}, {100, 100}}, .sprite = Icons::Coin()});
    CreateLabel(tile, watch ? "ShopWatchCaption" : "ShopPackCaption", {.place = {Anchor::Top, {0, -130}, {340, 50}},
                .text = watch ? "+50 COINS" : packCaption, .fontSize = 40, .color = T().text,
                .alignment = TextAlign::MiddleCenter, .bold = true});
    if (watch) {
      CoinsAdButton(tile, "ShopCoinsButton", {Anchor::Bottom, {0, 20}, {320, 90}}, "   WATCH", shots);
    } else {
      // The coins arrive through GiveReward once the store's purchase went through.
      Button& buy = CreateButton(tile, "ShopBuyCoinsButton", {.place = {Anchor::Bottom, {0, 20}, {320, 90}}, .label = "BUY", .color = T().accent, .fontSize = 36});
      buy.onClick.AddListener(std::string("Buy_") + kShopCoinProduct, shots, [] { PurchaseManager::Buy(kShopCoinProduct); });
      // The price component and the purchase use the same product constant, so the button cannot
      // show one product and buy another.
      buy.gameObject().AddComponent<ProductPrice>().productId = kShopCoinProduct;
    }
  }
  GameObject* shopObject = &shop.gameObject();
  Button& back = CreateButton(card, "ShopCloseButton", {.place = {Anchor::Bottom, {0, 36}, {420, 100}}, .label = "BACK TO GAME", .color = T().neutral, .fontSize = 36});
  // The shop stands over a stopped game, so hiding it is not enough: without the time scale going
  // back to 1 the level would stay frozen.
  back.onClick.AddListener("SetTimeScale", shots, [&shots, shopObject] {
    shopObject->SetActive(false);
    shots.SetTimeScale(1);
  });
  shop.gameObject().SetActive(false);
  shots.ShopPanel = shop.gameObject();
  // Comes last because only buttons that already exist under these three roots can be given the
  // click; one added further down would be missed.
  for (GameObject* root : {&frame.gameObject(), &panel, &shop.gameObject()}) AudioManger::ClickOnEveryButton(*root);
}

// One panel serves every message: the icon, title and text are handed to `shots` to be filled in
// for each use, which is why both labels start empty.
void BuildInfoPanel(GameObject& canvas, GameManager& shots) {
  Image& info = Shade(canvas, kInfoPanelName, 0.6f);
  GameObject& infoCard = CreatePanel(info.gameObject(), "InfoCard", {.place = {Anchor::Center, {0, 0}, {900, 600}}});
  Image& icon = CreateImage(infoCard, "InfoIcon", {.place = {Anchor::Top, {0, -40}, {150, 150}}, .sprite = Icons::Coin()});
  icon.preserveAspect = true;
  shots.iconImage = icon;
  shots.titleText = CreateRichLabel(infoCard, "InfoTitle", {.place = {Anchor::Top, {0, -200}, {820, 80}}, .text = "", .fontSize = 58, .color = T().gold,
                                    .alignment = TextAlign::MiddleCenter, .bold = true});
  shots.descriptionText = CreateRichLabel(infoCard, "InfoText", {.place = {Anchor::Center, {0, -60}, {820, 130}}, .text = "", .fontSize = 38, .color = T().text,
                                          .alignment = TextAlign::MiddleCenter, .bold = true});
  GameObject* infoObject = &info.gameObject();
  Button& ok = CreateButton(infoCard, "InfoCloseButton", {.place = {Anchor::Bottom, {0, 36}, {360, 100}}, .label = "OK", .color = T().accent, .fontSize = 40});
  // Closing only hides the panel and, unlike the shop's button, leaves the time scale alone.
  ok.onClick.AddListener("CloseInfoPanel", shots, [infoObject] { infoObject->SetActive(false); });
  info.gameObject().SetActive(false);
  shots.infoPanel = info.gameObject();
  shots.noInternetSprite = Icons::NoInternet();
  shots.noAdAvailableSprite = Icons::NoAds();
  shots.coinsSprite = Icons::Coin();
  shots.purchaseSprite = Icons::PurchaseTick();
  // What a purchase that went through does in the game scene; all levels are unlocked through the store alone.
  PurchaseManager::gameScreen = {
      Ref<Component>(&shots), [&shots] { shots.Remove_Ads_Function(); }, nullptr,
      [&shots](int coins) { shots.ShowCoinsAdded(coins); },
      [&shots](const std::string& title, const std::string& message, bool noInternet) {
        // The sprite is looked up when the message arrives, not when the callback is set. Since
        // gameScreen belongs to PurchaseManager and not to this panel, building the panel for
        // another GameManager replaces these callbacks.
        shots.ShowInfoPanel(title, message, noInternet ? shots.noInternetSprite : shots.purchaseSprite);
      }};
}

}  // namespace marksman
