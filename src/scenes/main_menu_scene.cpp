// "MainMenu": a shooting range seen from a slowly circling camera behind the
// menu's canvas, the audio settings object, the advertising and online
// services, and the canvas with every panel of the menu.
//
// Canvas order (later is drawn on top): the seven panels of ALL_Panel, the
// coin balance, the reward popup, the info panel, the menu's start-up cover
// and the loading panel of a chosen level.
#include "scenes/main_menu_scene.h"

#include <array>
#include <cmath>
#include <string>

#include "ads_services/ad_consent_toggle.h"
#include "ads_services/ads_services_setup.h"
#include "ads_services/product_price.h"
#include "ads_services/purchase_manager.h"
#include "level_play/bullet_camera.h"
#include "menus/audio_manger.h"
#include "menus/current_level_no.h"
#include "menus/display_button_timer.h"
#include "menus/in_app_popup.h"
#include "menus/level_manger.h"
#include "menus/level_selection_move.h"
#include "menus/loading_next_scene.h"
#include "menus/menu_loading.h"
#include "menus/menu_manger.h"
#include "menus/save_status_notice.h"
#include "menus/score_mang_ment.h"
#include "menus/set_reward_type.h"
#include "progress/level_count.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "assets/game_clips.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "assets/prop_meshes.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"
#include "assets/icons.h"
#include "platform/ui/fit_in_parent.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/widgets.h"
#include "props/rotatr.h"

namespace marksman {

namespace {

using namespace platform;

// ---------------------------------------------------------------- the level grid

constexpr int kGridColumns = 6;
// Six columns take 6 x 180 + 5 x 30 = 1230 of the 1400 wide view. Three rows with the gaps between
// them and 30 above and below are exactly its height: 3 x 180 + 2 x 30 + 2 x 30 = 660. A change to
// one of these sizes needs the others worked out again.
constexpr float kCell = 180.0f;
constexpr float kCellSpacing = 30.0f;
constexpr float kGridViewHeight = 660.0f;
constexpr float kGridViewWidth = 1400.0f;

// Describes the grid to LevelSelectionMove::ScrollTable in the same constants that
// BuildLevelSelection lays the scroll view out with. The two must agree, or the computed scroll
// positions would miss the rows. For 100 levels this shape has 17 rows, the last one holding four
// tiles.
LevelSelectionMove::GridShape LevelGrid() {
  LevelSelectionMove::GridShape grid;
  grid.columns = kGridColumns;
  grid.padding = kCellSpacing;
  grid.cellHeight = kCell;
  grid.rowSpacing = kCellSpacing;
  grid.viewHeight = kGridViewHeight;
  return grid;
}

// ---------------------------------------------------------------- the range behind the menu

float RangeHills(float x, float z) {
  // The distance from the origin drives the ramp: 0 up to 12 m, 0.5 at 24.5 m and 1 from 37 m on.
  // The table, the crates and the camera's circle of 7.5 m thus stand on ground at height 0, and
  // the props there are placed with y = 0 without asking this function.
  const float d = std::sqrt(x * x + z * z);
  // Flat around the table, rolling further out.
  const float ramp = std::clamp((d - 12.0f) / 25.0f, 0.0f, 1.0f);
  // The waves add up to 5 m either way around a base of 2.2 m, so at full ramp the ground stays
  // between -2.8 and 7.2 m. Multiplying the whole sum by the ramp, base included, lets the hills
  // start from 0 without a step at the edge of the flat ground.
  return ramp * (3.0f * std::sin(x * 0.07f) * std::cos(z * 0.06f) + 2.0f * std::sin(z * 0.12f + 0.8f) + 2.2f);
}

// Makes the 3D backdrop in world coordinates around a table at the origin. The camera, the trees
// and the props all rely on that centre, so moving the table means moving them too.
void BuildRange(Scene& scene) {
  GameObject& env = scene.CreateObject("Environment");
  EnvironmentLook& look = env.AddComponent<RenderEnvironment>().look;
  // Late afternoon: a warm horizon under a deep sky.
  look.ambient = {0.5f, 0.48f, 0.5f};
  // The horizon and the fog below have nearly the same colour, so distant ground fades into the
  // sky instead of ending in a visible edge. Change the two together.
  look.skyTop = {0.16f, 0.32f, 0.66f};
  look.skyHorizon = {0.95f, 0.72f, 0.5f};
  look.fogColor = {0.92f, 0.72f, 0.55f};
  look.fogStart = 25.0f;
  look.fogEnd = 180.0f;

  GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({28.0f, -40.0f, 0.0f});
  Light& light = sun.AddComponent<Light>();
  light.color = {1.0f, 0.88f, 0.72f};
  light.intensity = 1.1f;

  // The camera circles the table a few degrees a second.
  GameObject& rig = scene.CreateObject("Camera Rig");
  // The rig stays at the origin and is turned about y; the camera hangs from it, so the turn
  // carries the camera around the table and keeps it facing inwards.
  Rotatr& turn = rig.AddComponent<Rotatr>();
  turn.y = true;
  // glm's constructor takes w first by default, so the 3 lands in y, the axis switched on above.
  // The value carries a turning speed and is not a unit quaternion; normalising it would lose the
  // speed.
  turn.Rotation_Value = glm::quat(0.0f, 0.0f, 3.0f, 0.0f);
  GameObject& camObject = scene.CreateObject("Main Camera", &rig.transform());
  camObject.SetTag("MainCamera");
  // Local to the rig: a circle of radius 7.5 m at a height of 2 m. With the 9 degree tilt below,
  // the view's centre line has dropped by 7.5 x tan 9 = 1.2 m when it is over the origin, to about
  // 0.8 m, close to the table top.
  camObject.transform().SetLocalPosition({0.0f, 2.0f, -7.5f});
  camObject.transform().SetLocalEulerAngles({9.0f, 0.0f, 0.0f});
  Camera& camera = camObject.AddComponent<Camera>();
  camera.fieldOfView = 50.0f;
  camObject.AddComponent<AudioListener>();

  TerrainDef terrain;
  terrain.size = {300.0f, 300.0f};
  terrain.resolution = 64;
  // The trees further down call the same function for their height. Giving the terrain another
  // shape without changing them would leave them floating or buried.
  terrain.height = RangeHills;
  terrain.uvTiles = 50.0f;
  terrain.tint = [](float h, float up) {
    const glm::vec4 grass(0.6f, 0.72f, 0.36f, 1.0f);
    const glm::vec4 dry(0.78f, 0.68f, 0.45f, 1.0f);
    // Blends from grass to dry ground with steepness and height. Level ground (up = 1) at height 0
    // gives -0.25, clamped to 0, so pure grass, and stays so up to about 4.2 m. A slope with up =
    // 0.8 at 3 m gives 0.75 + 0.18 = 0.93, nearly all dry.
    const float t = std::clamp((0.95f - up) * 5.0f + h * 0.06f, 0.0f, 1.0f);
    return grass + (dry - grass) * t;
  };
  GameObject& ground = scene.CreateObject("Terrain");
  AddMeshRenderer(ground, MakeTerrain(terrain),
                  MakeTexturedMaterial(MakeGrassTexture(128, {0.62f, 0.76f, 0.4f, 1.0f}), glm::vec4(1.0f), {1, 1}));

  // The table, the crates and the barrel share this one material, as the legs and crates share the
  // dark wood below. A change made through one of these pointers shows on everything that uses it.
  auto wood = MakeTexturedMaterial(MakeWoodTexture(128, {0.7f, 0.48f, 0.28f, 1.0f}), glm::vec4(1.0f), {1, 1}, "Wood");
  auto darkWood = MakeMaterial({0.38f, 0.25f, 0.14f, 1.0f}, "Dark wood");
  auto iron = MakeMaterial({0.33f, 0.35f, 0.38f, 1.0f}, "Iron");
  iron->highlight = 0.4f;
  auto greenGlass = MakeGlassMaterial({0.2f, 0.62f, 0.3f, 0.5f}, "Green glass");
  auto brownGlass = MakeGlassMaterial({0.55f, 0.3f, 0.1f, 0.55f}, "Brown glass");
  // Plain white, because the red or yellow is passed to MakeBottle for each bottle; both kinds can
  // then share this material.
  auto labels = MakeMaterial({1.0f, 1.0f, 1.0f, 1.0f}, "Labels");
  auto bark = MakeMaterial({0.42f, 0.3f, 0.2f, 1.0f}, "Bark");
  auto leaves = MakeMaterial({0.33f, 0.55f, 0.28f, 1.0f}, "Leaves");

  // The target table with a row of bottles, crates and barrels around it.
  GameObject& table = scene.CreateObject("Table");
  // The top is 0.1 thick around y = 0.9, so its surface is at 0.95, the height at which the
  // bottles are set down. Raising the table means raising the bottles as well, since they are not
  // its children.
  table.transform().SetPosition({0.0f, 0.9f, 0.0f});
  AddMeshRenderer(table, MakeBox({4.0f, 0.1f, 1.2f}), wood);
  for (float x : {-1.85f, 1.85f}) {
    for (float z : {-0.5f, 0.5f}) {
      GameObject& leg = scene.CreateObject("Leg", &table.transform());
      // Relative to the table: 0.9 - 0.45 puts the leg's middle at 0.45, so a leg of 0.9 reaches
      // from the ground up into the table top.
      leg.transform().SetLocalPosition({x, -0.45f, z});
      AddMeshRenderer(leg, MakeCylinder(0.05f, 0.9f, 8), darkWood);
    }
  }
  for (int i = 0; i < 7; ++i) {
    GameObject& bottle = scene.CreateObject("Bottle");
    // Seven bottles half a metre apart, from x = -1.5 to 1.5, which leaves 0.5 m free at both ends
    // of the 4 m table.
    bottle.transform().SetPosition({-1.5f + 0.5f * static_cast<float>(i), 0.95f, 0.0f});
    auto& r = bottle.AddComponent<MeshRenderer>();
    // Even numbers give the tall green bottle with a red colour, odd ones the shorter brown one
    // with yellow: four green and three brown, with green at both ends.
    const bool green = i % 2 == 0;
    r.mesh = MakeBottle(green ? 0.36f : 0.3f, green ? glm::vec4(0.85f, 0.15f, 0.1f, 1) : glm::vec4(0.95f, 0.8f, 0.2f, 1));
    // The order of the materials matters: the glass comes first and the label second, matching the
    // parts of the bottle's mesh.
    r.materials = {green ? greenGlass : brownGlass, labels};
  }
  const std::array<glm::vec3, 4> crates = {glm::vec3{-3.2f, 0.0f, 0.6f}, glm::vec3{3.3f, 0.0f, 0.4f},
                                           glm::vec3{3.1f, 0.0f, 1.5f}, glm::vec3{-3.6f, 0.0f, 1.8f}};
  for (const glm::vec3& at : crates) {
    GameObject& crate = scene.CreateObject("Crate");
    crate.transform().SetPosition(at);
    // The turn is derived from the position, so the crates do not stand in line: x = -3.2 gives
    // about -35 degrees and x = 3.3 about 36.
    crate.transform().SetEulerAngles({0.0f, at.x * 11.0f, 0.0f});
    auto& r = crate.AddComponent<MeshRenderer>();
    r.mesh = MakeCrate(0.8f);
    r.materials = {wood, darkWood};
  }
  GameObject& barrel = scene.CreateObject("Barrel");
  barrel.transform().SetPosition({-2.4f, 0.0f, 2.6f});
  auto& barrelRenderer = barrel.AddComponent<MeshRenderer>();
  barrelRenderer.mesh = MakeBarrel(1.0f, 0.35f);
  barrelRenderer.materials = {wood, iron};

  // A ring of trees closes the range in on every side the camera turns to.
  for (int i = 0; i < 18; ++i) {
    // 18 steps of 0.349 rad make one full turn (6.28), 20 degrees apart. The sine shifts a tree by
    // up to 0.2 rad, and the radius below varies from 11 to 17 m. Both follow from the index and
    // not from random numbers, so the ring looks the same on every visit.
    const float a = static_cast<float>(i) * 0.349f + 0.2f * std::sin(static_cast<float>(i) * 2.1f);
    const float radius = 14.0f + 3.0f * std::cos(static_cast<float>(i) * 1.3f);
    const float x = std::sin(a) * radius;
    const float z = std::cos(a) * radius;
    GameObject& tree = scene.CreateObject("Tree");
    // Trees beyond 12 m already stand on the rising ground. The first, at (0, 17), has a ramp of
    // 0.2 and so a height of about 0.56 m.
    tree.transform().SetPosition({x, RangeHills(x, z), z});
    auto& r = tree.AddComponent<MeshRenderer>();
    // The size runs 4, 5, 6 and repeats; the round trees are those of size 5. The last argument is
    // different for all 18 trees, 1 to 18.
    r.mesh = MakeTree(4.0f + static_cast<float>(i % 3), i % 3 == 1 ? TreeKind::Round : TreeKind::Pine,
                      static_cast<std::uint32_t>(i + 1));
    r.materials = {bark, leaves};
  }
}

// ---------------------------------------------------------------- sound

void AddAudio(Scene& scene) {
  // Builds the music source first and the AudioManger component last, so that the source and the
  // SFX child already exist when the component is added.
  GameObject& object = scene.CreateObject("AudioManger");
  AudioSource& music = object.AddComponent<AudioSource>();
  AudioSourceDef def;
  def.clip = GameClips::Shared().menuMusic;
  def.loop = true;
  def.music = true;
  // Only the copy that becomes the singleton starts the music: a later visit
  // to the menu makes a second copy of this object, which must not play the
  // same tune over the first.
  def.playOnEnable = !AudioManger::Instance.alive();
  // Applied before this object's own AudioManger is added below. An instance found alive by the
  // check above is therefore one that existed earlier and not this copy.
  music.Apply(def);
  GameObject& effects = scene.CreateObject("SFX", &object.transform());
  effects.AddComponent<AudioSource>();
  AudioManger& audio = object.AddComponent<AudioManger>();
  audio.clickSound = GameClips::Shared().buttonClick;
  audio.bgsound = &music;
}

// ---------------------------------------------------------------- widgets

const UiTheme& T() { return Theme(); }

/// A full-screen container (a panel of ALL_Panel that only arranges its children).
GameObject& Screen(GameObject& parent, std::string name) {
  // Has no Image of its own, so it shows nothing until a caller adds one. A full-screen shade, as
  // in CreateModal, is such an addition.
  GameObject& o = CreateUiObject(std::move(name), parent);
  // Filling the parent makes the anchors of the children refer to the edges of the whole screen.
  // CreateUiObject must have given the object a RectTransform, as the pointer is used unchecked.
  o.GetComponent<RectTransform>()->Stretch();
  return o;
}

/// Reference pixels a card keeps free inside the safe area: left, top, right,
/// and at the bottom the banner's 100 and a gap.
constexpr glm::vec4 kModalInsets{20.0f, 20.0f, 20.0f, 110.0f};
/// The level grid's: under the coin balance (36 down, 100 high, at the top
/// left); at 16:9 its 900 high card fits unscaled in the 910 left. The
/// banner still passes over the bottom of the scrolling grid, as at 16:9.
constexpr glm::vec4 kLevelGridInsets{20.0f, 150.0f, 20.0f, 20.0f};

struct Modal {
  // Switching this object on or off takes the card with it, which is its child. This is therefore
  // the one to store in ALL_Panel or to hide, while content goes on the card.
  GameObject* shade = nullptr;  ///< the panel object: a dark full-screen backdrop
  GameObject* card = nullptr;   ///< the rounded card on it
};

/// A dimmed full-screen backdrop that takes every press, with a card in the middle and a title.
Modal CreateModal(GameObject& parent, std::string name, glm::vec2 size, const std::string& title,
                  glm::vec4 titleColor = T().gold) {
  // The name is passed as a copy because it is still needed below for the card and the title.
  GameObject& shade = Screen(parent, name);
  // The Image keeps its default of taking presses, which is what stops them from reaching the
  // screen underneath. Decorative images in this menu switch raycastTarget off for the opposite
  // reason.
  shade.AddComponent<Image>().color = glm::vec4(0.0f, 0.0f, 0.0f, 0.6f);
  // Opaque, so the screen under the dimming does not show through the card.
  glm::vec4 cardColor = T().panel;
  // Changes the local copy of the colour; the theme's own panel colour keeps its transparency for
  // the other panels.
  cardColor.w = 1.0f;
  GameObject& card = CreatePanel(shade, name + "Card", {.place = {Anchor::Center, {0, 0}, size}, .color = cardColor});
  // Whole at every screen shape, and clear of the bottom banner.
  card.AddComponent<FitInParent>().insets = kModalInsets;
  // The title's width follows the card with 40 free on both sides: a card of 980 gives 900.
  CreateLabel(card, name + "Title", {.place = {Anchor::Top, {0, -30}, {size.x - 80.0f, 80}}, .text = title, .fontSize = 60, .color = titleColor,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  // Both objects belong to the scene and outlive this call, so the pointers stay good after the
  // Modal itself is gone.
  return {&shade, &card};
}

Text& Body(GameObject& parent, std::string name, const Place& place, std::string text) {
  // The text of a dialog. With best fit off below, it keeps its size of 38 and does not adapt to
  // the box, so callers break the lines by hand and must give a box with room for them.
  Text& t = CreateLabel(parent, std::move(name), {.place = place, .text = std::move(text), .fontSize = 38, .color = T().textMuted});
  t.bestFit = false;
  return t;
}

template <class F>
Button& Bind(Button& button, const char* operation, const Object& owner, F fn) {
  // Wraps the callable for AddListener under an operation name and an owner. A button may get
  // several operations, and callers depend on them running in the order they were added: PLAY
  // labels the grid before showing it, and the reward buttons set the reward before asking for the
  // advertisement.
  button.onClick.AddListener(operation, owner, std::function<void()>(fn));
  return button;
}

/// The click sound for buttons whose own operation does not play it.
void BindClick(Button& button, const Object& owner) {
  button.onClick.AddListener("click_Sound_Fun", owner, [] { AudioManger::Click(); });
}

/// A BUY for a product of the store: starts its purchase and shows its price
/// once the store has said it. Bound as "Buy_" + the product id.
void BindPurchase(Button& button, const char* productId, const Object& owner, const char* prefix = "BUY ") {
  // Copied into a string that the listener then holds for itself, so it does not depend on how
  // long the caller's pointer is valid.
  const std::string id = productId;
  BindClick(button, owner);
  // Starts the purchase and nothing more. What a completed purchase does on the menu goes through
  // the callbacks set in RegisterPurchaseScreen.
  button.onClick.AddListener("Buy_" + id, owner, [id] { PurchaseManager::Buy(id); });
  ProductPrice& price = button.gameObject().AddComponent<ProductPrice>();
  price.productId = id;
  // Goes in front of the price. The remove-ads offer passes an empty prefix, so its button shows
  // the price alone.
  price.prefix = prefix;
}

// ---------------------------------------------------------------- the panels

struct Menu {
  // Carries the canvas and its controllers from one builder to the next while BuildMainMenu runs.
  // It is a local there, so listeners must capture the components it points to, as [l = m.levels]
  // does, and never the Menu itself.
  GameObject* canvas = nullptr;
  MenuManger* menu = nullptr;
  LevelManger* levels = nullptr;
  LevelSelectionMove* mover = nullptr;
  ScoreMangMent* coins = nullptr;
  MenuLoading* loading = nullptr;
};

// Puts the controllers on the canvas before any panel exists. Their panels, sliders, labels and
// containers are filled in by the builders, so this has to run first, and their operations need
// the finished menu.
Menu AddControllers(GameObject& canvas) {
  Menu m;
  m.canvas = &canvas;
  m.menu = &canvas.AddComponent<MenuManger>();
  m.levels = &canvas.AddComponent<LevelManger>();
  m.mover = &canvas.AddComponent<LevelSelectionMove>();
  m.coins = &canvas.AddComponent<ScoreMangMent>();
  m.loading = &canvas.AddComponent<MenuLoading>();
  // One empty slot for each of the panels 0 to 6. The builders assign by index and do not append,
  // so the slots must exist beforehand; an eighth panel needs a larger number here.
  m.menu->ALL_Panel.resize(7);
  m.menu->coinsSprite = Icons::Coin();
  m.menu->noInternetSprite = Icons::NoInternet();
  m.menu->noAdAvailableSprite = Icons::NoAds();
  m.menu->purchaseSprite = Icons::PurchaseTick();
  return m;
}

// Panel 0: the title and the main actions over the range.
void BuildMainScreen(Menu& m) {
  // Listeners that capture this reference with [&menu] refer to the component itself and not to
  // the local name, so they stay valid after the builder returns for as long as the component
  // lives.
  MenuManger& menu = *m.menu;
  GameObject& screen = Screen(*m.canvas, "MainPanel");
  menu.ALL_Panel[MenuManger::kMainPanel] = &screen;

  // A dark band behind the title keeps it readable over the sky.
  Image& band = CreateImage(screen, "TitleBand", {.place = {Anchor::Top, {0, -150}, {1920, 330}}, .sprite = Icons::Glow(),
                            .color = glm::vec4(0.0f, 0.0f, 0.0f, 0.45f)});
  // Purely decorative, so it lets presses through. The same goes for the rifle, the glow and the
  // captions on this screen.
  band.raycastTarget = false;
  Image& rifle = CreateImage(screen, "TitleRifle", {.place = {Anchor::Top, {0, -70}, {560, 150}}, .sprite = Icons::SniperRifle()});
  // Keeps the picture's proportions inside the 560 x 150 box instead of stretching it to fill it.
  rifle.preserveAspect = true;
  rifle.raycastTarget = false;
  Text& title = CreateLabel(screen, "GameTitle", {.place = {Anchor::Top, {0, -210}, {1200, 160}}, .text = "MARKSMAN", .fontSize = 150, .color = T().text,
                            .alignment = TextAlign::MiddleCenter, .bold = true});
  title.outline.enabled = true;
  title.outline.color = glm::vec4(0.35f, 0.16f, 0.02f, 1.0f);
  title.outline.width = 0.06f;
  CreateLabel(screen, "Tagline", {.place = {Anchor::Top, {0, -380}, {1000, 60}}, .text = "100 LEVELS OF PRECISION SHOOTING", .fontSize = 40,
              .color = T().gold, .alignment = TextAlign::MiddleCenter, .bold = true});

  // A soft glow grows behind PLAY when the player lingers on the main screen.
  // PLAY fits between the tagline and the round buttons at the shortest shape (21:9 with a notch).
  Image& glow = CreateImage(screen, "PlayGlow", {.place = {Anchor::Center, {0, -80}, {720, 280}}, .sprite = Icons::Glow(),
                            .color = glm::vec4(1.0f, 0.7f, 0.2f, 0.55f)});
  // Made before PLAY and centred on the same point, so it is drawn behind the button. At 720 x 280
  // it reaches 100 past the button on the left and right and 65 above and below.
  glow.raycastTarget = false;
  DisplayButtonTimer& hint = glow.gameObject().AddComponent<DisplayButtonTimer>();
  // The delay before the glow shows; startTimer below sets it counting without a call from
  // elsewhere.
  hint.time = 4;
  hint.startTimer = true;

  Button& play = CreateButton(screen, "PlayButton", {.place = {Anchor::Center, {0, -80}, {520, 150}}, .label = "PLAY", .color = T().accent, .fontSize = 80});
  // The grid is labelled and locked before the selection first shows in this visit.
  Bind(play, "Level_Setting", *m.levels, [l = m.levels] { l->Level_Setting(); });
  Bind(play, "Play_Function", menu, [&menu] { menu.Play_Function(); });

  // The round buttons under PLAY, from the bottom edge: above the banner at every screen shape.
  const float y = 160.0f;
  // The four buttons sit at x = -330, -110, 110 and 330. The caption loop below recomputes these
  // places, so a moved or added button has to be matched there.
  Button& settings = CreateIconButton(screen, "SettingButton", {.place = {Anchor::Bottom, {-330, y}, {130, 130}},
                                      .icon = Icons::Settings(), .color = T().neutral});
  Bind(settings, "Setting_Function", menu, [&menu] { menu.Setting_Function(); });
  Button& shop = CreateIconButton(screen, "ShopButton", {.place = {Anchor::Bottom, {-110, y}, {130, 130}}, .icon = Icons::Shop(),
                                  .color = T().positive});
  BindClick(shop, menu);
  // The panel is looked up when the button is pressed. It could not be captured here, since its
  // slot is still empty until BuildShop has run; the same holds for the remove-ads offer below.
  Bind(shop, "OpenShop", menu, [&menu] { menu.ALL_Panel[MenuManger::kShopPanel]->SetActive(true); });
  Button& removeAds = CreateIconButton(screen, "RemoveAdsButton", {.place = {Anchor::Bottom, {110, y}, {130, 130}},
                                       .icon = Icons::NoAds(), .color = glm::vec4(0.62f, 0.36f, 0.85f, 1.0f)});
  BindClick(removeAds, menu);
  Bind(removeAds, "OpenRemoveAdsOffer", menu,
       [&menu] { menu.ALL_Panel[MenuManger::kRemoveAdsOfferPanel]->SetActive(true); });
  menu.removeAdsButton = &removeAds.gameObject();
  Button& exit = CreateIconButton(screen, "ExitButton", {.place = {Anchor::Bottom, {330, y}, {130, 130}}, .icon = Icons::Close(),
                                  .color = T().negative});
  Bind(exit, "Exit_Function", menu, [&menu] { menu.Exit_Function(); });
  // In the order of the buttons from left to right, since a caption finds its button by position
  // alone.
  const std::array<const char*, 4> captions = {"SETTINGS", "SHOP", "NO ADS", "EXIT"};
  for (int i = 0; i < 4; ++i) {
    // A caption starts at 160 - 54 = 106 and is 44 high, so it ends at 150: above the banner's 100
    // and 10 below its button.
    Text& caption = CreateLabel(screen, std::string(captions[static_cast<std::size_t>(i)]) + "Caption",
                                {.place = {Anchor::Bottom, {-330.0f + 220.0f * static_cast<float>(i), y - 54.0f}, {210, 44}},
                                .text = captions[static_cast<std::size_t>(i)], .fontSize = 28, .color = T().text, .alignment = TextAlign::MiddleCenter, .bold = true});
    caption.raycastTarget = false;
  }
}

// One level button in the shape LevelManger expects: the button, its marker
// (child 0), "LevelImage" holding the number label, and "Stars".
void BuildLevelButton(GameObject& content, int index) {
  Button& button = CreateButton(content, "LevelButton" + std::to_string(index + 1), {.place = {Anchor::Center, {0, 0}, {kCell, kCell}},
                                .label = "", .color = T().neutral});
  // Locked tiles fade to grey; the lock on them stays in full colour.
  button.colors.disabled = glm::vec4(0.45f, 0.47f, 0.55f, 0.85f);
  // Counts from 0, while the object's name and the number on the tile count from 1: the first tile
  // has levelNo 0, is called LevelButton1 and reads 1.
  button.gameObject().AddComponent<CurrentLevelNo>().levelNo = index;

  // Has to be made before the icon and the stars, because the marker is expected as child 0.
  GameObject& marker = CreateUiObject("Current", button.gameObject());
  // Negative margins push the ring 10 beyond the tile on all sides, to 200 across. With 30 between
  // tiles, the ring still ends 20 short of the next tile.
  marker.GetComponent<RectTransform>()->Stretch(-10.0f, -10.0f, -10.0f, -10.0f);
  Image& ring = marker.AddComponent<Image>(Icons::Outline(), ImageType::Sliced);
  ring.color = T().gold;
  ring.raycastTarget = false;
  ring.pixelsPerUnitMultiplier = 0.5f;
  // Switches off just the image. The object stays active in its place, so showing the marker is a
  // matter of enabling the image again.
  ring.SetEnabled(false);

  // A tile starts out looking locked: the lock as its picture, the number hidden, the stars
  // hidden. Level_Setting, bound to PLAY, then gives the tiles their real state before they are
  // seen.
  Image& icon = CreateImage(button.gameObject(), LevelManger::kLevelImage, {.place = {Anchor::Center, {0, 6}, {150, 150}},
                            .sprite = Icons::Lock()});
  icon.preserveAspect = true;
  icon.raycastTarget = false;
  // A child of the icon and not of the button, so it moves and hides together with the icon.
  RichText& number = CreateRichLabel(icon.gameObject(), "LevelNo", {.place = {Anchor::Center, {0, 0}, {110, 100}},
                                     .text = std::to_string(index + 1), .fontSize = 46, .color = T().text, .alignment = TextAlign::MiddleCenter, .bold = true});
  number.bestFit = false;
  number.lineSpacing = 0.85f;
  number.gameObject().SetActive(false);

  // The level's best stars along the tile's foot, shown once it was won.
  GameObject& stars = CreateUiObject(LevelManger::kStars, button.gameObject());
  // Spread over the whole tile, so that the bottom anchor of the stars means the tile's foot.
  stars.GetComponent<RectTransform>()->Stretch(0.0f, 0.0f, 0.0f, 0.0f);
  for (int s = 0; s < 3; ++s) {
    // Centres at -40, 0 and 40 with a width of 38 leave 2 between the stars; the row is 118 wide
    // on a tile of 180.
    Image& star = CreateImage(stars, "Star", {.place = {Anchor::Bottom, {-40.0f + 40.0f * static_cast<float>(s), 2}, {38, 38}},
                              .sprite = Icons::Star()});
    star.raycastTarget = false;
  }
  stars.SetActive(false);
}

// Panel 1: the grid of every level in a scroll view.
void BuildLevelSelection(Menu& m) {
  MenuManger& menu = *m.menu;
  GameObject& screen = Screen(*m.canvas, "LevelSelectionPanel");
  menu.ALL_Panel[MenuManger::kLevelSelectionPanel] = &screen;
  // From the bottom of the 900 high card, the scroll view takes 40 to 700. The back button reaches
  // down to 766 and the title to 782, so neither covers the grid.
  GameObject& card = CreatePanel(screen, "LevelCard", {.place = {Anchor::Center, {0, -50}, {1520, 900}}});
  // Shrinks where the grid would reach under the coin balance or the banner (19.5:9, 21:9) or past a notch (4:3).
  card.AddComponent<FitInParent>().insets = kLevelGridInsets;
  CreateLabel(card, "LevelTitle", {.place = {Anchor::Top, {0, -28}, {900, 90}}, .text = "SELECT LEVEL", .fontSize = 66, .color = T().gold,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Button& back = CreateIconButton(card, "BackButton", {.place = {Anchor::TopLeft, {30, -24}, {110, 110}}, .icon = Icons::Back(),
                                  .color = T().negative});
  Bind(back, "LevelSelection_Back_Function", menu, [&menu] { menu.LevelSelection_Back_Function(); });
  // The remote switch decides whether leaving the selection shows an interstitial.
  Bind(back, "ShowInterstitial", menu, [&menu] { menu.ShowInterstitial(); });

  // The cell size and the spacing come from the constants that LevelGrid reports to the scroll
  // table. Changing them here alone would break the jump to a level's row.
  ScrollView& view = CreateScrollView(card, "LevelScroll", {.place = {Anchor::Bottom, {0, 40}, {kGridViewWidth, kGridViewHeight}},
                                      .cellSize = {kCell, kCell}, .spacing = {kCellSpacing, kCellSpacing}});
  // The grid stops at its first and last row instead of being pulled past them.
  view.movementType = ScrollMovement::Clamped;
  // The column count has to be the one in LevelGrid. Without a layout group on the content the
  // count is simply not set.
  if (auto* grid = view.content->gameObject().GetComponent<LayoutGroup>()) grid->SetColumns(kGridColumns);
  GameObject& content = view.content->gameObject();
  // Adding the tiles in level order makes the child index on the content equal to the tile's
  // levelNo.
  for (int i = 0; i < kLevelCount; ++i) BuildLevelButton(content, i);

  LevelManger& levels = *m.levels;
  // The same content object goes to LevelManger, which deals with the tiles, and to
  // LevelSelectionMove below, which scrolls them.
  levels.Container = &content;
  levels.LockIcon = Icons::Lock();
  levels.simple_Icon = Icons::Ring();
  levels.current_unlock = Icons::Star();
  levels.Total_Level_No = kLevelCount;

  LevelSelectionMove& mover = *m.mover;
  mover.scrollbar = &view.verticalScrollbar->gameObject();
  mover.Container = &content;
  // Worked out once from the number of levels and the grid's shape. For 100 levels the content is
  // 17 x 180 + 16 x 30 + 60 = 3600 high, so 2940 of it can scroll through the 660 high view.
  mover.getvalue = LevelSelectionMove::ScrollTable(kLevelCount, LevelGrid());
}

// The bullet camera's row: a switch that reads ON or OFF and flips the saved setting.
void BuildBulletCamRow(GameObject& card, const Object& owner, float y) {
  // The height y counts from the card's top edge and is shared by icon, caption and switch, so the
  // caller moves the whole row with one number.
  CreateImage(card, "BulletCamIcon", {.place = {Anchor::Top, {-380, y}, {80, 80}}, .sprite = Icons::Bullet()}).preserveAspect = true;
  CreateLabel(card, "BulletCamCaption", {.place = {Anchor::Top, {-110, y}, {420, 60}}, .text = "BULLET CAMERA", .fontSize = 40,
              .color = T().text, .alignment = TextAlign::MiddleLeft, .bold = true});
  // The first look comes from the saved setting at the time the menu is built; afterwards the
  // listener below keeps label and colour in step.
  const bool on = BulletCamera::SwitchedOn();
  Button& toggle = CreateButton(card, "BulletCamToggle", {.place = {Anchor::Top, {300, y}, {220, 90}}, .label = on ? "ON" : "OFF",
                                                         .color = on ? T().positive : T().neutral, .fontSize = 40});
  // The button's label is found by its child name. If there is none, the reference stays empty and
  // the switch still works, just without changing its text.
  Transform* labelAt = toggle.transform().Find("Text");
  Ref<Text> label(labelAt ? labelAt->gameObject().GetComponent<Text>() : nullptr);
  Ref<Image> face(toggle.GetComponent<Image>());
  BindClick(toggle, owner);
  // Captures the two references by value, since the locals are gone by the time of a press. They
  // are checked on use, so a destroyed label or image is skipped.
  Bind(toggle, "BulletCam_Toggle", owner, [label, face] {
    // Read afresh at the press, so the new value is the opposite of the saved setting and not of
    // what the button happens to show.
    const bool now = !BulletCamera::SwitchedOn();
    BulletCamera::SetSwitchedOn(now);
    if (Text* t = label.get()) t->SetText(now ? "ON" : "OFF");
    if (Image* i = face.get()) i->color = now ? T().positive : T().neutral;
  });
}

// Panel 2: the music and sound sliders, and the bullet camera's switch.
void BuildSettings(Menu& m) {
  // The card's children are placed from its top edge downwards except for DONE, which hangs from
  // the bottom. A further row would need a taller card.
  MenuManger& menu = *m.menu;
  // Four rows: music, sound, the bullet camera, the advertising choice.
  Modal modal = CreateModal(*m.canvas, "SettingsPanel", {980, 900}, "SETTINGS");
  menu.ALL_Panel[MenuManger::kSettingsPanel] = modal.shade;
  GameObject& card = *modal.card;
  struct Row {
    const char* name;
    const char* caption;
    const Sprite* icon;
    float y;
    glm::vec4 color;
  };
  // The name does more than label the slider: the loop below uses it to decide which field and
  // which update the slider is tied to.
  const std::array<Row, 2> rows = {Row{"Music", "MUSIC", Icons::Music(), -190.0f, T().accent},
                                   Row{"Sound", "SOUND", Icons::Sound(), -330.0f, T().neutral}};
  for (const Row& row : rows) {
    CreateImage(card, std::string(row.name) + "Icon", {.place = {Anchor::Top, {-380, row.y}, {80, 80}}, .sprite = row.icon})
        .preserveAspect = true;
    CreateLabel(card, std::string(row.name) + "Caption", {.place = {Anchor::Top, {-220, row.y}, {200, 60}}, .text = row.caption, .fontSize = 40,
                .color = T().text, .alignment = TextAlign::MiddleLeft, .bold = true});
    // Starts full at 1.0. The listener is added afterwards, so creating the slider with that value
    // does not call the update.
    Slider& slider = CreateSlider(card, row.name, {.place = {Anchor::Top, {170, row.y}, {500, 64}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 1.0f, .fillColor = row.color});
    // Any name other than Music is treated as the sound slider, so a third row would overwrite
    // menu.Sound unless this choice is extended.
    if (std::string(row.name) == "Music") {
      menu.Music = &slider;
      // The slider's value is dropped here because Music_Update takes no argument. The field is
      // set before the listener, so the slider can be reached through the menu once it calls.
      slider.onValueChanged.AddListener("Music_Update", menu, [&menu](float) { menu.Music_Update(); });
    } else {
      menu.Sound = &slider;
      slider.onValueChanged.AddListener("Sound_Update", menu, [&menu](float) { menu.Sound_Update(); });
    }
  }
  BuildBulletCamRow(card, menu, -470.0f);
  // The advertising choice of the consent dialog, changeable here.
  CreateImage(card, "AdsIcon", {.place = {Anchor::Top, {-380, -590.0f}, {80, 80}}, .sprite = Icons::NoAds()}).preserveAspect = true;
  CreateLabel(card, "AdsCaption", {.place = {Anchor::Top, {-110, -600.0f}, {420, 60}}, .text = "ADS", .fontSize = 40,
              .color = T().text, .alignment = TextAlign::MiddleLeft, .bold = true});
  Button& consent = CreateButton(card, "AdConsentButton", {.place = {Anchor::Top, {220, -582.0f}, {380, 96}},
                                                           .label = AdConsentToggle::LabelText(), .color = T().neutral, .fontSize = 32});
  AdConsentToggle& toggle = consent.gameObject().AddComponent<AdConsentToggle>();
  // The label is the text CreateButton made under the button. The component needs it to show the
  // new choice after a toggle.
  toggle.label = consent.gameObject().GetComponentInChildren<Text>();
  // Owned by the toggle component on this button and not by the menu as most operations here are,
  // since the toggle is the object the listener calls.
  Bind(consent, "Toggle_AdConsent", toggle, [&toggle] { toggle.Toggle_AdConsent(); });
  BindClick(consent, menu);
  // Occupies 50 to 170 from the card's bottom, which is 730 from its top. The consent button above
  // ends at 582 + 96 = 678, leaving 52 between them.
  Button& done = CreateButton(card, "SettingOffButton", {.place = {Anchor::Bottom, {0, 50}, {340, 120}}, .label = "DONE", .color = T().positive});
  Bind(done, "Setting_off_Function", menu, [&menu] { menu.Setting_off_Function(); });
  // Goes to LevelManger's ShowInterstitial, while the back button of the level selection calls the
  // one of MenuManger. It is added after the panel's own closing operation.
  Bind(done, "ShowInterstitial", *m.levels, [l = m.levels] { l->ShowInterstitial(); });
}

// Panel 3: leaving the game.
void BuildExit(Menu& m) {
  MenuManger& menu = *m.menu;
  // The title takes the plain text colour here in place of the default gold.
  Modal modal = CreateModal(*m.canvas, "ExitPanel", {900, 560}, "EXIT GAME?", T().text);
  menu.ALL_Panel[MenuManger::kExitPanel] = modal.shade;
  Body(*modal.card, "ExitText", {Anchor::Center, {0, 20}, {760, 120}}, "Are you sure you want to leave\nthe range?");
  // Centred at -190 with a width of 320, so it ends 30 left of the middle; NO mirrors it, which
  // leaves 60 between the two answers.
  Button& yes = CreateButton(*modal.card, "ExitYesButton", {.place = {Anchor::Bottom, {-190, 50}, {320, 120}}, .label = "YES", .color = T().negative});
  Bind(yes, "Exit_Yes", menu, [&menu] { menu.Exit_Yes(); });
  Button& no = CreateButton(*modal.card, "ExitNoButton", {.place = {Anchor::Bottom, {190, 50}, {320, 120}}, .label = "NO", .color = T().positive});
  Bind(no, "Exit_No", menu, [&menu] { menu.Exit_No(); });
}

// Panel 4: the unlock-all offer over the level selection.
void BuildUnlockAllOffer(Menu& m) {
  MenuManger& menu = *m.menu;
  Modal modal = CreateModal(*m.canvas, "UnlockAllPanel", {1000, 660}, "UNLOCK ALL LEVELS");
  menu.ALL_Panel[MenuManger::kUnlockAllOfferPanel] = modal.shade;
  CreateImage(*modal.card, "UnlockIcon", {.place = {Anchor::Top, {0, -140}, {150, 150}}, .sprite = Icons::Lock()}).preserveAspect = true;
  Body(*modal.card, "UnlockText", {Anchor::Center, {0, -60}, {860, 110}}, "Open all 100 levels now and\nplay them in any order.");
  Button& unlock = CreateButton(*modal.card, "UnlockAllButton", {.place = {Anchor::Bottom, {-210, 50}, {380, 120}}, .label = "UNLOCK",
                                .color = T().accent});
  // UnlockALll_Function runs once the purchase went through.
  BindPurchase(unlock, kUnlockAllProduct, menu, "UNLOCK ");
  // The smaller font lets the longer wording fit the 380 wide button.
  Button& later = CreateButton(*modal.card, "NotUnlockAllButton", {.place = {Anchor::Bottom, {210, 50}, {380, 120}},
                               .label = "NO THANKS", .color = T().neutral, .fontSize = 44});
  Bind(later, "Not_UnlockALll_Function", menu, [&menu] { menu.Not_UnlockALll_Function(); });
}

// Panel 5: the remove-ads offer of the main screen's button.
void BuildRemoveAdsOffer(Menu& m) {
  MenuManger& menu = *m.menu;
  Modal modal = CreateModal(*m.canvas, "RemoveAdsPanel", {1000, 660}, "REMOVE ADS");
  menu.ALL_Panel[MenuManger::kRemoveAdsOfferPanel] = modal.shade;
  CreateImage(*modal.card, "RemoveAdsIcon", {.place = {Anchor::Top, {0, -140}, {150, 150}}, .sprite = Icons::NoAds()}).preserveAspect = true;
  Body(*modal.card, "RemoveAdsText", {Anchor::Center, {0, -60}, {860, 110}},
       "Play without banners and\nadvertisements between levels.");
  Button& buy = CreateButton(*modal.card, "BuyRemoveAdsButton", {.place = {Anchor::Bottom, {-210, 50}, {380, 120}}, .label = "REMOVE ADS",
                             .color = T().accent, .fontSize = 44});
  // The scene object is captured below and not the local modal, which no longer exists when the
  // button is pressed.
  GameObject& offer = *modal.shade;
  // Remove_Ads_Function runs once the purchase went through.
  BindPurchase(buy, kRemoveAdsProduct, menu, "");
  // Added after the purchase listener, so the offer closes as soon as the purchase has been
  // started and does not wait for its outcome. The result is reported through the callbacks of
  // RegisterPurchaseScreen.
  Bind(buy, "CloseOffer", menu, [&offer] { offer.SetActive(false); });
  Button& later = CreateButton(*modal.card, "NotRemoveAdsButton", {.place = {Anchor::Bottom, {210, 50}, {380, 120}}, .label = "NO THANKS",
                               .color = T().neutral, .fontSize = 44});
  Bind(later, "Not_RemoveAds_Function", menu, [&menu] { menu.Not_RemoveAds_Function(); });
}

// Panel 6: the shop: the two permanent actions, free coins and coin packs.
void BuildShop(Menu& m) {
  MenuManger& menu = *m.menu;
  Modal modal = CreateModal(*m.canvas, "ShopPanel", {1500, 820}, "SHOP");
  menu.ALL_Panel[MenuManger::kShopPanel] = modal.shade;
  GameObject& card = *modal.card;
  Button& close = CreateIconButton(card, "ShopOffButton", {.place = {Anchor::TopRight, {-30, -24}, {110, 110}}, .icon = Icons::Close(),
                                   .color = T().negative});
  Bind(close, "ShopOff_Function", menu, [&menu] { menu.ShopOff_Function(); });

  struct Item {
    const char* name;
    const char* caption;
    const Sprite* icon;
    const char* action;
    glm::vec4 color;
  };
  // The order matters, because the switch in the loop picks the action by index. The 50 in the
  // caption is text only; the amount is not passed to the reward, so the two have to be kept in
  // step by hand, as in the reward popup.
  const std::array<Item, 3> items = {Item{"ShopRemoveAds", "NO ADS", Icons::NoAds(), "BUY", T().accent},
                                     Item{"ShopUnlockAll", "ALL LEVELS", Icons::Lock(), "BUY", T().accent},
                                     Item{"ShopFreeCoins", "+50 COINS", Icons::Coin(), "WATCH", T().positive}};
  for (int i = 0; i < 3; ++i) {
    const Item& item = items[static_cast<std::size_t>(i)];
    // Tiles of 400 at x = -460, 0 and 460 leave 60 between them and 90 to the edges of the 1500
    // wide card.
    GameObject& tile = CreatePanel(card, std::string(item.name) + "Tile",
                                   {.place = {Anchor::Top, {-460.0f + 460.0f * static_cast<float>(i), -150}, {400, 400}},
                                   .color = T().panelInner, .shadow = false});
    CreateImage(tile, std::string(item.name) + "Icon", {.place = {Anchor::Top, {0, -30}, {150, 150}}, .sprite = item.icon})
        .preserveAspect = true;
    CreateLabel(tile, std::string(item.name) + "Caption", {.place = {Anchor::Top, {0, -200}, {360, 60}}, .text = item.caption, .fontSize = 44,
                .color = T().text, .alignment = TextAlign::MiddleCenter, .bold = true});
    Button& buy = CreateButton(tile, std::string(item.name) + "Button", {.place = {Anchor::Bottom, {0, 30}, {300, 110}},
                               .label = item.action, .color = item.color});
    switch (i) {
      case 0: BindPurchase(buy, kRemoveAdsProduct, menu); break;
      case 1: BindPurchase(buy, kUnlockAllProduct, menu); break;
      default: {
        SetRewardType& reward = buy.gameObject().AddComponent<SetRewardType>();
        reward.currentRewardAdType = RewardAdType::FixedCoins;
        // Must come before ShowRewarded: the kind of reward has to be set by the time the
        // advertisement is asked for.
        Bind(buy, "SetCurrentRewardAdType", reward, [&reward] { reward.SetCurrentRewardAdType(); });
        Bind(buy, "ShowRewarded", menu, [&menu] { menu.ShowRewarded(); });
        break;
      }
    }
  }
  // Coin packs for real money, at the store's prices.
  CreateLabel(card, "CoinPacksTitle", {.place = {Anchor::Bottom, {0, 150}, {1200, 50}}, .text = "COIN PACKS",
                                       .fontSize = 34, .color = T().textMuted, .bold = true});
  // Counts the coin packs placed so far and not the products looked at, so products skipped in
  // between leave no gap in the row.
  int pack = 0;
  for (const ShopProduct& product : kShopProducts) {
    if (product.grant != ProductGrant::Coins) continue;
    const std::string amount = std::to_string(product.coins);
    // The packs stand at -440, 0 and 440. A fourth would land at 880, outside the card's half
    // width of 750, so more packs need a narrower spacing.
    const float x = -440.0f + 440.0f * static_cast<float>(pack++);
    CreateLabel(card, "CoinPack" + amount + "Caption",
                {.place = {Anchor::Bottom, {x - 130.0f, 40}, {160, 90}}, .text = amount, .fontSize = 40,
                 .color = T().gold, .alignment = TextAlign::MiddleRight, .bold = true});
    // Caption and button form one pack around x. For the first, at -440, the caption spans -650 to
    // -490 and the button -480 to -240.
    Button& buy = CreateButton(card, "CoinPack" + amount, {.place = {Anchor::Bottom, {x + 80.0f, 40}, {240, 90}},
                                                           .label = "BUY", .color = T().accent, .fontSize = 34});
    BindPurchase(buy, product.id, menu);
  }
}

// What a purchase that went through does on the menu.
void RegisterPurchaseScreen(MenuManger& menu) {
  // Held in a static member, so it outlasts this menu, and building the menu again replaces it.
  // The callbacks refer to the menu directly; the Ref in front is what tells whether that menu is
  // still alive.
  PurchaseManager::menuScreen = {
      Ref<Component>(&menu), [&menu] { menu.Remove_Ads_Function(); }, [&menu] { menu.UnlockALll_Function(); },
      [&menu](int coins) { menu.ShowCoinsAdded(coins); },
      [&menu](const std::string& title, const std::string& message, bool noInternet) {
        // The caller reports merely whether the connection was missing; the choice of picture is
        // made here, from the sprites set in AddControllers.
        menu.ShowInfoPanel(title, message, noInternet ? menu.noInternetSprite : menu.purchaseSprite);
      }};
}

// The coin balance, above every panel.
void BuildCoinBalance(Menu& m) {
  // Ends 36 + 100 = 136 below the top, which the level grid's inset of 150 counts on. Inside the
  // 420 width the coin takes 14 to 92, the number 108 to 318 and the button 326 to 410.
  GameObject& pill = CreatePanel(*m.canvas, "CoinBalance", {.place = {Anchor::TopLeft, {40, -36}, {420, 100}}, .color = T().panel, .shadow = true});
  Image& coin = CreateImage(pill, "CoinIcon", {.place = {Anchor::Left, {14, 0}, {78, 78}}, .sprite = Icons::Coin()});
  coin.raycastTarget = false;
  RichText& text = CreateRichLabel(pill, "CoinText", {.place = {Anchor::Left, {108, 0}, {210, 76}}, .text = "0", .fontSize = 54, .color = T().gold,
                                   .alignment = TextAlign::MiddleLeft, .bold = true});
  Button& more = CreateIconButton(pill, "FreeCoinsButton", {.place = {Anchor::Right, {-10, 0}, {84, 84}}, .icon = Icons::Play(),
                                  .color = T().positive});
  // ScoreText is a list, so this label is added to it and not assigned. The 0 it was made with
  // stands until the balance is written into it.
  m.coins->ScoreText.push_back(Ref<GameObject>(&text.gameObject()));
  // Opens the reward popup, telling an offline player first that no video can come.
  MenuManger& menu = *m.menu;
  BindClick(more, menu);
  Bind(more, "CheckInternet", menu, [&menu] { menu.CheckInternet(); });
  Bind(more, "OpenRewardPopUp", menu, [&menu] {
    // The popup is built after this button, so it is looked up at the press and checked for being
    // alive.
    if (menu.rewardPopUp.alive()) menu.rewardPopUp->SetActive(true);
  });
}

// The popup offering coins for a rewarded advertisement; its close button shows after a pause.
void BuildRewardPopup(Menu& m) {
  MenuManger& menu = *m.menu;
  Modal modal = CreateModal(*m.canvas, "RewardPopUp", {900, 640}, "FREE COINS");
  CreateImage(*modal.card, "RewardIcon", {.place = {Anchor::Top, {0, -130}, {160, 160}}, .sprite = Icons::Coin()}).preserveAspect = true;
  Body(*modal.card, "RewardText", {Anchor::Center, {0, -60}, {780, 110}}, "Watch a short video\nand get 50 coins.");
  Button& watch = CreateButton(*modal.card, "WatchAdButton", {.place = {Anchor::Bottom, {0, 50}, {420, 130}}, .label = "WATCH", .color = T().positive});
  SetRewardType& reward = watch.gameObject().AddComponent<SetRewardType>();
  // Set before the button can be pressed; the first listener below passes this kind on, and the
  // second then starts the advertisement.
  reward.currentRewardAdType = RewardAdType::FixedCoins;
  Bind(watch, "SetCurrentRewardAdType", reward, [&reward] { reward.SetCurrentRewardAdType(); });
  Bind(watch, "WatchAD", menu, [&menu] { menu.WatchAD(); });
  Button& close = CreateIconButton(*modal.card, "RewardCloseButton", {.place = {Anchor::TopRight, {-24, -24}, {96, 96}},
                                   .icon = Icons::Close(), .color = T().negative});
  // Names the scene object itself for the listener below, since modal is a local of this builder.
  GameObject& popup = *modal.shade;
  BindClick(close, menu);
  Bind(close, "ClosePopUp", menu, [&popup] { popup.SetActive(false); });
  // Sits on the popup's root, the object that is switched on and off, and gets the close button
  // whose appearance it delays.
  popup.AddComponent<InAppPopup>().closeButton = &close.gameObject();
  menu.rewardPopUp = &popup;
  // The popup has no slot in ALL_Panel, so it is hidden here by itself, after everything on it has
  // been set up.
  popup.SetActive(false);
}

// The info panel of rewards, shop actions and advertising problems.
void BuildInfoPanel(Menu& m) {
  MenuManger& menu = *m.menu;
  // Put together by hand rather than with CreateModal, because title, text and picture change with
  // each message and the menu needs pointers to them.
  GameObject& shade = Screen(*m.canvas, "infoPanel");
  shade.AddComponent<Image>().color = glm::vec4(0.0f, 0.0f, 0.0f, 0.6f);
  GameObject& card = CreatePanel(shade, "InfoCard", {.place = {Anchor::Center, {0, 0}, {900, 620}}});
  Image& icon = CreateImage(card, "iconImage", {.place = {Anchor::Top, {0, -40}, {160, 160}}, .sprite = Icons::Coin()});
  icon.preserveAspect = true;
  RichText& title = CreateRichLabel(card, "titleText", {.place = {Anchor::Top, {0, -230}, {820, 80}}, .text = "", .fontSize = 58, .color = T().gold,
                                    .alignment = TextAlign::MiddleCenter, .bold = true});
  RichText& description = CreateRichLabel(card, "descriptionText", {.place = {Anchor::Top, {0, -320}, {820, 130}}, .text = "", .fontSize = 40,
                                          .color = T().text, .alignment = TextAlign::MiddleCenter});
  // Messages differ in length, so the text may shrink to stay inside its 820 x 130 box, unlike the
  // fixed dialog texts made by Body.
  description.bestFit = true;
  Button& ok = CreateButton(card, "InfoOkButton", {.place = {Anchor::Bottom, {0, 40}, {300, 110}}, .label = "OK", .color = T().positive});
  BindClick(ok, menu);
  Bind(ok, "CloseInfoPanel", menu, [&shade] { shade.SetActive(false); });
  // These four pointers are what a message is shown through. The texts are empty and the coin is a
  // mere default until ShowInfoPanel is called.
  menu.infoPanel = &shade;
  menu.titleText = &title;
  menu.descriptionText = &description;
  menu.iconImage = &icon;
  shade.SetActive(false);
}

/// A full-screen cover with the game's title, a caption and a bar 0..100 that the finger cannot move.
Slider& BuildCover(GameObject& canvas, const std::string& name, const std::string& caption) {
  // Shared by the start-up and the level cover. The children's names begin with the cover's name,
  // which keeps the two sets apart.
  GameObject& cover = Screen(canvas, name);
  // Fully opaque, so the menu behind does not show while the bar fills.
  cover.AddComponent<Image>().color = glm::vec4(0.05f, 0.07f, 0.12f, 1.0f);
  Image& glow = CreateImage(cover, name + "Glow", {.place = {Anchor::Center, {0, 120}, {1500, 700}}, .sprite = Icons::Glow(),
                            .color = glm::vec4(0.95f, 0.55f, 0.15f, 0.35f)});
  glow.raycastTarget = false;
  Image& reticle = CreateImage(cover, name + "Crosshair", {.place = {Anchor::Center, {0, 200}, {220, 220}}, .sprite = Icons::Crosshair(),
                               .color = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f)});
  reticle.preserveAspect = true;
  CreateLabel(cover, name + "Title", {.place = {Anchor::Center, {0, 20}, {1200, 150}}, .text = "MARKSMAN", .fontSize = 130, .color = T().text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateLabel(cover, name + "Caption", {.place = {Anchor::Center, {0, -170}, {900, 60}}, .text = caption, .fontSize = 40, .color = T().gold,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Slider& bar = CreateSlider(cover, name + "Bar", {.place = {Anchor::Center, {0, -260}, {900, 44}}, .minValue = 0.0f, .maxValue = 100.0f, .value = 0.0f,
                             .fillColor = T().accent});
  bar.interactable = false;
  // A slider that cannot be moved is drawn in its disabled colour. Making that equal to the normal
  // one keeps the bar from looking greyed out.
  bar.colors.disabled = bar.colors.normal;
  // Hides the knob, which would suggest that the bar can be dragged. A slider without this child
  // is left as it is.
  if (GameObject* handle = bar.gameObject().Child("Handle Slide Area")) handle->SetActive(false);
  // Returns the bar and not the cover, as the bar is what the loaders drive; the callers reach the
  // cover as its parent.
  return bar;
}

// Makes two covers whose names differ by an underscore: Loading_Panel belongs to MenuLoading and
// the start of the menu, LoadingPanel to LevelManger and a chosen level.
void BuildLoadingCovers(Menu& m) {
  Slider& startBar = BuildCover(*m.canvas, "Loading_Panel", "LOADING...");
  // Relies on BuildCover placing the bar directly on the cover. A container put between them would
  // make this the wrong object.
  m.loading->Loading_Panel = startBar.gameObject().Parent();
  m.loading->Loading_Slider = &startBar;
  m.loading->Loading_Speed = 50.0f;

  Slider& levelBar = BuildCover(*m.canvas, "LoadingPanel", "LOADING LEVEL...");
  GameObject& levelCover = *levelBar.gameObject().Parent();
  // On the cover itself, so the loading step is switched on together with the picture that shows
  // its progress.
  levelCover.AddComponent<LoadingNextScene>().LoadingBar = &levelBar;
  m.levels->LoadingPanel = &levelCover;
  // Hidden until a level is chosen. The start-up cover above is left active, because it is what
  // the player sees first.
  levelCover.SetActive(false);
}

}  // namespace

// Builds the scene in an order that matters: the controllers come before the builders that fill
// them, the canvas children are made from back to front, and the purchase callbacks are set once
// all seven panels exist. Switching the panels off comes at the very end, when every slot of
// ALL_Panel is filled.
void BuildMainMenu(Scene& scene) {
  BuildRange(scene);
  AddAudio(scene);
  AddAdsAndOnlineServices(scene);

  GameObject& canvas = CreateCanvas("Canvas");
  // Local to this function. The builders below add to the components it points to, and nothing of
  // it is kept afterwards.
  Menu m = AddControllers(canvas);
  BuildMainScreen(m);
  BuildLevelSelection(m);
  BuildSettings(m);
  BuildExit(m);
  BuildUnlockAllOffer(m);
  BuildRemoveAdsOffer(m);
  BuildShop(m);
  RegisterPurchaseScreen(*m.menu);
  BuildCoinBalance(m);
  BuildRewardPopup(m);
  BuildInfoPanel(m);
  BuildLoadingCovers(m);
  CreateSaveStatusNotice(canvas);
  // The start-up cover shows first; MenuLoading opens the main screen when its bar is full.
  m.menu->ALL_Panel_Off();
}

}  // namespace marksman
