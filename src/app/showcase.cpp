/*
 * Builds a scene for looking over the meshes, materials and widgets, and registers it under
 * kShowcaseScene. BuildShowcase creates one controller, lets BuildWorld, BuildPlaces and
 * BuildCanvas fill in its pointers, and sorts the table view's objects from the rest between those
 * steps, so their order matters. From then on the controller does the work: each frame it reads
 * the look axes and keys, and the widgets' listeners call its methods. It holds plain pointers to
 * objects of the scene and owns none of them.
 */
#include "app/showcase.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "assets/prop_meshes.h"
#include "platform/render/mesh_shapes.h"
#include "platform/ui/canvas.h"
#include "assets/icons.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/widgets.h"
#include "level_play/level_catalog.h"
#include "scenes/level_builder.h"

namespace marksman {

namespace {

using namespace platform;

// Turns its object slowly about Y, so the props show every side.
class ShowcaseSpin : public Component {
 public:
  // Degrees; BuildWorld sets 25 for the props on the table.
  float degreesPerSecond = 20.0f;
  // Scaled by the frame's time, so the speed does not depend on the frame rate: at 25 degrees per
  // second a frame of 1/60 s turns about 0.42 degrees.
  void OnFrame() override { transform().Rotate({0.0f, degreesPerSecond * Time::Delta(), 0.0f}); }
};

// The showcase's own behaviour: the camera turns with the look axes, the
// fire button raises the scope, the buttons change what the widgets show.
class ShowcaseController : public Component {
 public:
  // These pointers are set by BuildWorld and BuildCanvas. OnStart and OnFrame use them without a
  // null test, so the builders must have run before the first of those calls.
  Camera* camera = nullptr;
  GameObject* scope = nullptr;
  GameObject* infoPanel = nullptr;
  Image* radial = nullptr;
  Image* bar = nullptr;
  Text* barLabel = nullptr;
  Text* sliderLabel = nullptr;
  GameObject* bulletRow = nullptr;
  GameObject* panels = nullptr;
  // Heading and tilt of the camera in degrees. OnFrame writes them to the camera every frame, so
  // change these rather than the camera's own angles, which would be overwritten.
  float yaw = 0.0f;
  float pitch = 14.0f;
  // Quarters of the score bar, 0 to 4.
  int fillStep = 2;
  // Releases of the fire button so far; it picks the next bullet slot and is never reset.
  int shots = 0;

  // E steps through the views: the props table, then each environment seen
  // from the shooting position of one of its levels, with its range and look.
  GameObject* rig = nullptr;
  std::vector<GameObject*> table;  ///< the table view's own world
  // One view besides the table. ShowView switches environment and range together, puts the camera
  // rig at eye and starts the look at yaw, in degrees.
  struct Place {
    GameObject* environment;
    GameObject* range;
    glm::vec3 eye;
    float yaw;
  };
  std::vector<Place> places;
  // 0 is the table; any other value n stands for places[n - 1].
  int view = 0;

  void OnStart() override { Apply(); }

  // Expects next between 0 and places.size(). It switches objects, moves the rig and sets the
  // starting angles; OnFrame is what turns the camera to them.
  void ShowView(int next) {
    view = next;
    // The list also holds the table view's Sun and Environment, so its light, fog and sky go off
    // with the props and do not mix with those of a place.
    for (GameObject* o : table) o->SetActive(view == 0);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const bool on = view == static_cast<int>(i) + 1;
      places[i].environment->SetActive(on);
      places[i].range->SetActive(on);
    }
    if (view == 0) {
      // The same position and angles as the scene opens with, here and in BuildWorld and the field
      // defaults. Change them together, or stepping round with E would not lead back to the
      // opening view.
      rig->transform().SetPosition({0.0f, 1.75f, -4.2f});
      yaw = 0.0f;
      pitch = 14.0f;
    } else {
      const Place& p = places[static_cast<std::size_t>(view - 1)];
      rig->transform().SetPosition(p.eye);
      yaw = p.yaw;
      pitch = 3.0f;
    }
  }

  void OnFrame() override {
    yaw += Input().GetAxis("Mouse X") * 2.0f;
    // A larger pitch looks further down. At the opening 14 degrees, from a height of 1.75, the
    // middle of the view is about 0.70 high over the table's centre 4.2 away, just above its top
    // at 0.5. The limits keep the view from tipping over.
    pitch = std::clamp(pitch - Input().GetAxis("Mouse Y") * 2.0f, -30.0f, 40.0f);
    camera->transform().SetLocalEulerAngles({pitch, yaw, 0.0f});
    // The timer ring runs on real time, so it shows the frame loop is alive.
    radial->SetFillAmount(std::fmod(Time::RealNow() * 0.25f, 1.0f));
    // H hides the panels, to look at the meshes alone.
    if (Input().GetKeyDown("H")) panels->SetActive(!panels->activeSelf());
    // The extra 1 is the table view: with three places the views run 0, 1, 2, 3, 0. With no places
    // the remainder is 0 each time, so E just puts the table view back to its opening angles.
    if (Input().GetKeyDown("E")) ShowView((view + 1) % (static_cast<int>(places.size()) + 1));
  }

  // From the opening half-full bar, presses show 75, 100, 0, 25 and then 50 again.
  void CycleFill() {
    fillStep = (fillStep + 1) % 5;
    Apply();
  }
  // Derives the bar and its label from fillStep alone, so the two cannot disagree: step 2 gives
  // 0.5 and "50/100". Quarters are exact in a float, so the cast to int loses nothing.
  void Apply() {
    float f = static_cast<float>(fillStep) / 4.0f;
    bar->SetFillAmount(f);
    barLabel->SetText(std::to_string(static_cast<int>(f * 100)) + "/100");
  }
  void ScopeUp() {
    scope->SetActive(true);
    // A narrower field of view magnifies the picture. The look speed in OnFrame stays the same, so
    // a drag moves the magnified picture faster.
    camera->fieldOfView = 20.0f;
  }
  void ScopeDown() {
    scope->SetActive(false);
    // Must equal the field of view set in BuildWorld, or the picture would be left at another zoom
    // after the first release.
    camera->fieldOfView = 50.0f;
    // Each release uses up one of the bullets of the row.
    if (!bulletRow || bulletRow->transform().ChildCount() == 0) return;
    // The early return above keeps n from being 0 in the remainder. With six slots, release 7 has
    // shots at 6 and comes back to slot 0.
    int n = bulletRow->transform().ChildCount();
    GameObject& icon = bulletRow->transform().GetChild(shots % n)->gameObject();
    // The slot's first child is the "Full" image made in BuildCanvas. It is toggled rather than
    // hidden, so a slot emptied on one round is filled again on the next.
    if (GameObject* full = icon.Child(0)) full->SetActive(!full->activeSelf());
    ++shots;
  }
  void ToggleInfo() { infoPanel->SetActive(!infoPanel->activeSelf()); }
  // Rounds instead of cutting off, so a value of 0.358 reads as 36% and not 35%.
  void SliderMoved(float v) { sliderLabel->SetText("MUSIC " + std::to_string(static_cast<int>(std::lround(v * 100))) + "%"); }
};

// Ground height at a point. The terrain mesh and the trees both take their height from it, which
// keeps the trunks on the ground when the formula changes.
float Hills(float x, float z) {
  float d = std::sqrt(x * x + z * z);
  // Flat where the props stand, rolling further out.
  float ramp = std::clamp((d - 14.0f) / 30.0f, 0.0f, 1.0f);
  // The ramp is 0 up to 14 from the centre, 0.5 at 29 and 1 from 44 on. It scales the large waves
  // only; the last term, at most 0.15 either way, is the same near and far.
  return ramp * (3.5f * std::sin(x * 0.06f) * std::cos(z * 0.05f) + 2.5f * std::sin(z * 0.11f + 1.3f) + 2.0f) +
         0.15f * std::sin(x * 0.7f) * std::sin(z * 0.6f);
}

// The view's heading, degrees: the level's own, or in a place with water
// turned part way towards the nearer water on either side, so its view
// shows the range and the water beside it.
float ViewYaw(const EnvironmentDef& place, const glm::vec3& eye, float yaw) {
  // Without water the level's heading is used unchanged.
  if (!place.water) return yaw;
  float best = 1e9f;
  float turn = 0.0f;
  for (float side : {-1.0f, 1.0f}) {
    const float b = glm::radians(yaw + side * 55.0f);
    for (float t = 5.0f; t < best && t < 300.0f; t += 5.0f) {
      if (WaterDistance(place, eye.x + std::sin(b) * t, eye.z + std::cos(b) * t) > 0.0f) continue;
      best = t;
      turn = side * 25.0f;
    }
  }
  return yaw + turn;
}

// One view per environment: the environment itself and the range of its first
// level without people, both off until the view is shown.
void BuildPlaces(Scene& scene, ShowcaseController& controller) {
  // Without a loaded catalog no places are added and the showcase has its table view alone.
  if (!LevelCatalog::HasCurrent()) return;
  const LevelCatalog& catalog = LevelCatalog::Current();
  for (std::size_t e = 0; e < catalog.environments.size(); ++e) {
    for (std::size_t i = 0; i < catalog.levels.size(); ++i) {
      const LevelDef& level = catalog.levels[i];
      // Takes the first level set in this environment that has no people in it. An environment
      // without such a level gets no place, so an index into places is not always an environment
      // index.
      if (static_cast<std::size_t>(level.record.Envirment) != e || !level.npcGroups.empty()) continue;
      GameObject& environment = BuildEnvironment(scene, catalog.environments[e], static_cast<int>(e));
      ApplyLevelLook(environment, catalog.environments[e], level);
      GameObject& range = BuildPropsGroup(scene, level, static_cast<int>(i), nullptr);
      // Eye height, 1.6 above the spot the level is played from.
      const glm::vec3 eye = level.shootingPosition + glm::vec3(0.0f, 1.6f, 0.0f);
      controller.places.push_back({&environment, &range, eye, ViewYaw(catalog.environments[e], eye, level.yaw)});
      // One place per environment is enough; without this, each further matching level would build
      // the environment again.
      break;
    }
  }
}

// Makes the table view and hands the controller its rig and camera. BuildShowcase counts every
// root object made here as part of that view, apart from the camera rig, so anything added here
// disappears when another view is shown.
void BuildWorld(Scene& scene, ShowcaseController& controller) {
  GameObject& env = scene.CreateObject("Environment");
  auto& look = env.AddComponent<RenderEnvironment>().look;
  look.ambient = {0.5f, 0.53f, 0.6f};
  // Equal to the sky's horizon colour, so far ground fades into the sky. The ground ends 200 from
  // the centre, close to the 220 where the fog is complete, which keeps its edge from standing
  // out.
  look.fogColor = {0.74f, 0.82f, 0.9f};
  look.skyHorizon = {0.74f, 0.82f, 0.9f};
  look.skyTop = {0.25f, 0.47f, 0.85f};
  look.fogStart = 30.0f;
  look.fogEnd = 220.0f;

  GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({40.0f, 35.0f, 0.0f});
  sun.AddComponent<Light>().intensity = 1.05f;

  GameObject& rig = scene.CreateObject("Camera Rig");
  controller.rig = &rig;
  rig.transform().SetPosition({0.0f, 1.75f, -4.2f});
  // The rig carries the position and the camera, as its child, the angles. The rig is never
  // turned, so the camera's local yaw is also its heading in the world.
  GameObject& camObject = scene.CreateObject("Main Camera", &rig.transform());
  camObject.SetTag("MainCamera");
  Camera& camera = camObject.AddComponent<Camera>();
  camera.fieldOfView = 50.0f;
  // Clears bit 5 and leaves the other bits set, so the camera skips that one layer.
  camera.cullingMask = ~(1u << 5);
  controller.camera = &camera;

  TerrainDef terrain;
  terrain.size = {400.0f, 400.0f};
  terrain.resolution = 96;
  terrain.height = Hills;
  terrain.uvTiles = 60.0f;
  // Blends from grass to rock as up falls or h rises. Level ground at height 0 gives (0.93 - 1) *
  // 6 - 0.3 = -0.72, clamped to pure grass; up of 0.83 at height 6 gives 0.6, mostly rock.
  terrain.tint = [](float h, float up) {
    glm::vec4 grass(0.55f, 0.75f, 0.35f, 1.0f);
    glm::vec4 rock(0.62f, 0.58f, 0.52f, 1.0f);
    float t = std::clamp((0.93f - up) * 6.0f + (h - 6.0f) * 0.05f, 0.0f, 1.0f);
    return grass + (rock - grass) * t;
  };
  GameObject& ground = scene.CreateObject("Terrain");
  AddMeshRenderer(ground, MakeTerrain(terrain),
                  MakeTexturedMaterial(MakeGrassTexture(128, {0.62f, 0.8f, 0.42f, 1.0f}), glm::vec4(1.0f), {1, 1}));

  // Materials are shared, not copied: the table, crates, barrel and cart all point to this one, so
  // a change to it shows on all of them.
  auto wood = MakeTexturedMaterial(MakeWoodTexture(128, {0.72f, 0.5f, 0.3f, 1.0f}), glm::vec4(1.0f), {1, 1}, "Wood");
  auto darkWood = MakeMaterial({0.4f, 0.26f, 0.14f, 1.0f}, "Dark wood");
  auto metal = MakeMaterial({0.35f, 0.37f, 0.4f, 1.0f}, "Iron");
  metal->highlight = 0.4f;
  auto paint = MakeMaterial({0.85f, 0.3f, 0.25f, 1.0f}, "Red paint");
  paint->highlight = 0.25f;
  auto white = MakeMaterial({0.9f, 0.9f, 0.88f, 1.0f}, "White");
  auto blue = MakeMaterial({0.25f, 0.5f, 0.85f, 1.0f}, "Blue");
  blue->highlight = 0.3f;
  auto leaves = MakeMaterial({0.35f, 0.62f, 0.3f, 1.0f}, "Leaves");
  auto bark = MakeMaterial({0.45f, 0.32f, 0.2f, 1.0f}, "Bark");
  auto greenGlass = MakeGlassMaterial({0.2f, 0.65f, 0.3f, 0.45f}, "Green glass");
  auto brownGlass = MakeGlassMaterial({0.55f, 0.3f, 0.1f, 0.5f}, "Brown glass");
  auto labels = MakeMaterial({1.0f, 1.0f, 1.0f, 1.0f}, "Labels");
  auto checker = MakeTexturedMaterial(MakeCheckerTexture(64, 8, {0.95f, 0.95f, 0.95f, 1}, {0.2f, 0.2f, 0.25f, 1}),
                                      glm::vec4(1.0f), {1, 1}, "Checks");

  // The table the props stand on.
  GameObject& table = scene.CreateObject("Table");
  table.transform().SetPosition({0.0f, 0.45f, 0.0f});
  AddMeshRenderer(table, MakeBox({5.0f, 0.1f, 2.2f}), wood);
  for (float x : {-2.3f, 2.3f}) {
    for (float z : {-0.95f, 0.95f}) {
      GameObject& leg = scene.CreateObject("Leg", &table.transform());
      // The leg, 0.45 long and placed by its middle, reaches from -0.025 to 0.425 in the world. It
      // goes slightly into the ground and into the board, whose underside is at 0.40, so no gap
      // shows.
      leg.transform().SetLocalPosition({x, -0.25f, z});
      AddMeshRenderer(leg, MakeCylinder(0.06f, 0.45f, 10), darkWood);
    }
  }
  struct Prop {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    glm::vec3 at;
  };
  // Height of the board's upper face: its centre at 0.45 plus half its thickness of 0.1. Box,
  // cylinder, sphere and capsule are placed by their middle and so are raised by half their
  // height; bottles, crates and barrel stand on their origin. The plane is lifted by 0.005 so that
  // it does not flicker against the wood.
  const float top = 0.5f;
  // Primitives in front, props behind them.
  std::vector<Prop> props = {
      {"Box", MakeBox({0.34f, 0.34f, 0.34f}), {blue}, {-1.35f, top + 0.17f, -0.5f}},
      {"Cylinder", MakeCylinder(0.16f, 0.4f), {paint}, {-0.95f, top + 0.2f, -0.5f}},
      {"Sphere", MakeSphere(0.19f), {white}, {-0.55f, top + 0.19f, -0.5f}},
      {"Capsule", MakeCapsule(0.13f, 0.46f), {metal}, {-0.17f, top + 0.23f, -0.5f}},
      {"Plane", MakePlane({0.42f, 0.42f}), {checker}, {0.25f, top + 0.005f, -0.5f}},
      {"Bottle", MakeBottle(0.42f), {greenGlass, labels}, {0.68f, top, -0.55f}},
      {"Bottle 2", MakeBottle(0.36f, {0.95f, 0.8f, 0.2f, 1}), {brownGlass, labels}, {0.98f, top, -0.5f}},
      {"Bottle 3", MakeBottle(0.3f, {0.2f, 0.4f, 0.9f, 1}), {greenGlass, labels}, {1.28f, top, -0.55f}},
      {"Crate", MakeCrate(0.6f), {wood, darkWood}, {-0.85f, top, 0.45f}},
      {"Barrel", MakeBarrel(0.8f, 0.28f), {wood, metal}, {0.1f, top, 0.5f}},
      {"Crate 2", MakeCrate(0.45f), {wood, darkWood}, {0.95f, top, 0.5f}},
  };
  for (const Prop& p : props) {
    GameObject& turntable = scene.CreateObject(std::string(p.name) + " Turntable");
    turntable.transform().SetPosition(p.at);
    // The spin sits on a parent at the prop's place and the prop hangs below it, so position and
    // turning stay out of the mesh's own object.
    turntable.AddComponent<ShowcaseSpin>().degreesPerSecond = 25.0f;
    GameObject& o = scene.CreateObject(p.name, &turntable.transform());
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = p.mesh;
    r.materials = p.materials;
  }
  GameObject& cart = scene.CreateObject("Cart");
  cart.transform().SetPosition({1.9f, 0.0f, 3.2f});
  cart.transform().SetEulerAngles({0.0f, -120.0f, 0.0f});
  auto& cartRenderer = cart.AddComponent<MeshRenderer>();
  cartRenderer.mesh = MakeCart();
  cartRenderer.materials = {wood, darkWood};
  // A wood of pines and round trees behind the table.
  for (int i = 0; i < 14; ++i) {
    GameObject& tree = scene.CreateObject("Tree");
    // The sine and cosine shift the trees off a straight row by up to 0.8 sideways and 3 in depth.
    // They depend on i alone, so the wood looks the same on every run.
    float x = -18.0f + static_cast<float>(i) * 2.8f + std::sin(static_cast<float>(i) * 1.7f) * 0.8f;
    float z = 13.0f + std::cos(static_cast<float>(i) * 2.3f) * 3.0f;
    tree.transform().SetPosition({x, Hills(x, z), z});
    auto& tr = tree.AddComponent<MeshRenderer>();
    // The same remainder picks size and kind, so sizes go 4, 5, 6 in turn and the round trees, i =
    // 1, 4, 7, 10 and 13, are all of size 5. The last argument differs for each tree.
    tr.mesh = MakeTree(4.0f + static_cast<float>(i % 3), i % 3 == 1 ? TreeKind::Round : TreeKind::Pine,
                       static_cast<std::uint32_t>(i + 1));
    tr.materials = {bark, leaves};
  }
}

// Builds the screen layout and stores in the controller the widgets it changes later. The texts
// and amounts are samples, not the player's progress. Where a sample mirrors the controller's
// state, such as the bar's "50/100", it has to agree with the field's default.
void BuildCanvas(Scene&, ShowcaseController& c) {
  const UiTheme& theme = Theme();
  GameObject& canvas = CreateCanvas("Canvas");

  // Top bar: coins, title, round buttons.
  GameObject& coins = CreatePanel(canvas, "CoinPill", {.place = {Anchor::TopLeft, {40, -36}, {330, 96}}, .color = theme.panel, .shadow = true});
  CreateImage(coins, "CoinIcon", {.place = {Anchor::Left, {12, 0}, {76, 76}}, .sprite = Icons::Coin()});
  CreateLabel(coins, "CoinText", {.place = {Anchor::Left, {104, 0}, {210, 70}}, .text = "1,250", .fontSize = 52, .color = theme.gold, .alignment = TextAlign::MiddleLeft,
              .bold = true});
  CreateLabel(canvas, "Title", {.place = {Anchor::Top, {0, -30}, {900, 90}}, .text = "MARKSMAN SHOWCASE", .fontSize = 64, .color = theme.text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Button& settings = CreateIconButton(canvas, "SettingsButton", {.place = {Anchor::TopRight, {-40, -36}, {110, 110}}, .icon = Icons::Settings()});
  // c is itself a reference, so the lambda refers to the controller and not to anything local to
  // this function. It stays valid after BuildCanvas returns, for as long as the controller lives.
  settings.onClick.AddListener("ToggleInfo", c, [&c] { c.ToggleInfo(); });
  CreateIconButton(canvas, "PauseButton", {.place = {Anchor::TopRight, {-170, -36}, {110, 110}}, .icon = Icons::Pause(), .color = theme.accent});

  // Score bar with its label and the row of bullets under it.
  Image& bar = CreateProgressBar(canvas, "Score_bar", {.place = {Anchor::Top, {0, -140}, {640, 46}}});
  c.bar = &bar;
  // The label goes on the parent of the returned image, beside it rather than under it, or on the
  // canvas if there is no parent. Apply rewrites the text at start.
  c.barLabel = &CreateLabel(bar.gameObject().Parent() ? *bar.gameObject().Parent() : canvas, "scoreText",
                            {.place = {Anchor::Center, {0, 0}, {400, 44}}, .text = "50/100", .fontSize = 34, .color = theme.text, .alignment = TextAlign::MiddleCenter,
                            .bold = true});
  GameObject& bullets = CreateUiObject("Bullets", canvas);
  ApplyPlace(bullets, {Anchor::Top, {0, -200}, {640, 90}});
  // The group sets the positions of the slots, so they can all be created at the same place. Six
  // slots of 32 with five gaps of 14 take 262 of the 640 available.
  LayoutGroup& row = bullets.AddComponent<LayoutGroup>();
  row.SetKind(LayoutKind::Horizontal);
  row.SetSpacing({14, 0});
  row.SetChildAlignment(TextAlign::MiddleCenter);
  for (int i = 0; i < 6; ++i) {
    Image& slot = CreateImage(bullets, "Bullet_Icon", {.place = {Anchor::Center, {0, 0}, {32, 86}}, .sprite = Icons::BulletSlot()});
    // Has to remain the slot's first child, because ScopeDown finds it by that position.
    Image& full = CreateImage(slot.gameObject(), "Full", {.place = {Anchor::Center, {0, 0}, {32, 86}}, .sprite = Icons::Bullet()});
    full.raycastTarget = false;
    // Four slots start full and two empty, to show both states at once.
    if (i >= 4) full.gameObject().SetActive(false);
  }
  c.bulletRow = &bullets;

  // The widgets panel on the left.
  GameObject& panels = CreateUiObject("Panels", canvas);
  panels.GetComponent<RectTransform>()->Stretch();
  // H switches this group as a whole. The two side panels and the icon strip are its children; the
  // top bar, look pad and fire button hang on the canvas itself and stay visible.
  c.panels = &panels;
  GameObject& left = CreatePanel(panels, "WidgetsPanel", {.place = {Anchor::Left, {32, 20}, {540, 660}}});
  CreateLabel(left, "WidgetsTitle", {.place = {Anchor::Top, {0, -20}, {500, 60}}, .text = "WIDGETS", .fontSize = 44, .color = theme.text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Button& play = CreateButton(left, "PlayButton", {.place = {Anchor::Top, {-124, -96}, {226, 92}}, .label = "PLAY", .color = theme.accent});
  play.onClick.AddListener("CycleFill", c, [&c] { c.CycleFill(); });
  Button& shop = CreateButton(left, "ShopButton", {.place = {Anchor::Top, {124, -96}, {226, 92}}, .label = "SHOP", .color = theme.neutral});
  shop.onClick.AddListener("ToggleInfo", c, [&c] { c.ToggleInfo(); });
  Button& locked = CreateButton(left, "LockedButton", {.place = {Anchor::Top, {-124, -204}, {226, 92}}, .label = "LOCKED", .color = theme.positive});
  locked.interactable = false;
  CreateButton(left, "ExitButton", {.place = {Anchor::Top, {124, -204}, {226, 92}}, .label = "EXIT", .color = theme.negative});

  // The listener runs when the slider changes, so this opening text is typed in to match the
  // slider's value of 0.7; change the two together.
  c.sliderLabel = &CreateLabel(left, "MusicLabel", {.place = {Anchor::Top, {0, -312}, {476, 46}}, .text = "MUSIC 70%", .fontSize = 34,
                               .color = theme.textMuted, .alignment = TextAlign::MiddleLeft, .bold = true});
  CreateImage(left, "MusicIcon", {.place = {Anchor::Top, {-206, -372}, {52, 52}}, .sprite = Icons::Music()});
  Slider& music = CreateSlider(left, "Music", {.place = {Anchor::Top, {36, -372}, {390, 52}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.7f});
  music.onValueChanged.AddListener("Music_Update", c, [&c](float v) { c.SliderMoved(v); });
  CreateImage(left, "SoundIcon", {.place = {Anchor::Top, {-206, -444}, {52, 52}}, .sprite = Icons::Sound()});
  CreateSlider(left, "Sound", {.place = {Anchor::Top, {36, -444}, {390, 52}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.35f, .fillColor = theme.neutral});

  Image& ringBack = CreateImage(left, "TimerBack", {.place = {Anchor::BottomLeft, {32, 28}, {130, 130}}, .sprite = Icons::Circle(),
                                .color = theme.track});
  Image& ring = CreateImage(ringBack.gameObject(), "Timer", {.place = {Anchor::Center, {0, 0}, {130, 130}}, .sprite = Icons::Ring(),
                            .color = theme.accent});
  // The fill settings make the amount set in OnFrame cut the ring to an arc instead of leaving it
  // whole.
  ring.type = ImageType::Filled;
  ring.fillMethod = FillMethod::Radial360;
  c.radial = &ring;
  CreateRichLabel(left, "RichSample", {.place = {Anchor::BottomRight, {-24, 24}, {340, 140}},
                  .text = "<b>Rich</b> text in <color=#ffc933>colour</color>,\n<size=+14>bigger</size> and <size=-10>smaller</size>",
                  .fontSize = 34, .color = theme.text, .alignment = TextAlign::MiddleLeft});

  // Level selection on the right: a scroll list of level buttons.
  GameObject& right = CreatePanel(panels, "LevelPanel", {.place = {Anchor::Right, {-32, 20}, {560, 660}}});
  CreateLabel(right, "LevelTitle", {.place = {Anchor::Top, {0, -20}, {500, 60}}, .text = "SELECT LEVEL", .fontSize = 44, .color = theme.text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  // Three cells and their gaps are 444 wide and four would be 598, so at most three fit in 524.
  // The 24 buttons then need at least eight rows, 1214 high, which is more than the 550 visible
  // and gives the list something to scroll.
  ScrollView& list = CreateScrollView(right, "LevelScroll", {.place = {Anchor::Bottom, {0, 20}, {524, 550}}, .cellSize = {136, 136}, .spacing = {18, 18}});
  // An index, compared with <= below: levels 1 to 8 are open, and level 8, the last of them, gets
  // the accent colour.
  const int unlocked = 7;
  for (int i = 0; i < 24; ++i) {
    bool open = i <= unlocked;
    Button& b = CreateButton(list.content->gameObject(), "Level" + std::to_string(i + 1), {.place = {Anchor::Center, {0, 0}, {136, 136}},
                             .label = "", .color = open ? (i == unlocked ? theme.accent : theme.neutral) : glm::vec4(0.45f, 0.5f, 0.6f, 1.0f)});
    b.interactable = open;
    // Locked levels already have their own grey from the call above; a white disabled tint leaves
    // that grey as it is.
    b.colors.disabled = glm::vec4(1.0f);
    GameObject& levelImage = CreateUiObject("LevelImage", b.gameObject());
    levelImage.GetComponent<RectTransform>()->Stretch(0, 10, 0, 0);
    if (open) {
      RichText& n = CreateRichLabel(levelImage, "LevelNo", {.place = {Anchor::Center, {0, 4}, {126, 118}},
                                    .text = std::to_string(i + 1) + "\n<size=-20>Level</size>", .fontSize = 48, .color = theme.text,
                                    .alignment = TextAlign::MiddleCenter, .bold = true});
      // Keeps the number at the given size of 48 instead of fitting it to the box, so all open
      // levels look alike.
      n.bestFit = false;
    } else {
      CreateImage(levelImage, "Lock", {.place = {Anchor::Center, {0, 4}, {72, 72}}, .sprite = Icons::Lock()}).raycastTarget = false;
    }
  }

  // The icons the game draws, along the bottom.
  GameObject& strip = CreatePanel(panels, "IconStrip", {.place = {Anchor::Bottom, {0, 24}, {620, 210}}, .color = theme.panel});
  GameObject& icons = CreateUiObject("Icons", strip);
  ApplyPlace(icons, {Anchor::Top, {0, -12}, {600, 90}});
  LayoutGroup& iconRow = icons.AddComponent<LayoutGroup>();
  iconRow.SetKind(LayoutKind::Horizontal);
  iconRow.SetSpacing({8, 0});
  iconRow.SetChildAlignment(TextAlign::MiddleCenter);
  // Seven icons of 70 with gaps of 8 take 538, inside the row's width of 600; an eighth would need
  // 616 and no longer fit.
  const Sprite* iconList[] = {Icons::Coin(), Icons::Lock(), Icons::NoInternet(), Icons::NoAds(), Icons::PurchaseTick(),
                              Icons::Star(), Icons::Crosshair()};
  for (const Sprite* s : iconList) {
    Image& i = CreateImage(icons, s->name, {.place = {Anchor::Center, {0, 0}, {70, 70}}, .sprite = s});
    i.preserveAspect = true;
  }
  CreateImage(strip, "SniperRifle", {.place = {Anchor::BottomLeft, {20, 10}, {280, 88}}, .sprite = Icons::SniperRifle()}).preserveAspect = true;
  CreateImage(strip, "Shotgun", {.place = {Anchor::BottomRight, {-20, 10}, {280, 88}}, .sprite = Icons::Shotgun()}).preserveAspect = true;

  // A look pad at the bottom left: dragging it turns the view.
  Image& pad = CreateImage(canvas, "LookPad", {.place = {Anchor::BottomLeft, {60, 28}, {150, 150}}, .sprite = Icons::Circle(),
                           .color = glm::vec4(1, 1, 1, 0.18f)});
  // The drag arrives through the same axes that OnFrame reads for the mouse, so the pad needs no
  // listener and shares the mouse's speed and pitch limits.
  pad.gameObject().AddComponent<PointerEvents>().feedsLookAxes = true;
  CreateImage(pad.gameObject(), "PadIcon", {.place = {Anchor::Center, {0, 0}, {70, 70}}, .sprite = Icons::Crosshair(), .color = glm::vec4(1, 1, 1, 0.8f)})
      .raycastTarget = false;

  // The fire button: hold to raise the scope, let go to lower it.
  Image& fire = CreateImage(canvas, "FireButton", {.place = {Anchor::BottomRight, {-60, 24}, {160, 160}}, .sprite = Icons::Circle(),
                            .color = theme.negative});
  // The icon lies over the middle of the button; with raycastTarget off, a press there still
  // reaches the button's pointer events.
  CreateImage(fire.gameObject(), "FireIcon", {.place = {Anchor::Center, {0, 0}, {90, 90}}, .sprite = Icons::Crosshair()}).raycastTarget = false;
  auto& fireEvents = fire.gameObject().AddComponent<PointerEvents>();
  fireEvents.onPointerDown.AddListener("PointerDown", c, [&c] { c.ScopeUp(); });
  fireEvents.onPointerUp.AddListener("PointerUp", c, [&c] { c.ScopeDown(); });

  // The information panel, shown by the settings and shop buttons.
  GameObject& shade = CreateUiObject("infoPanel", canvas);
  shade.GetComponent<RectTransform>()->Stretch();
  shade.AddComponent<Image>().color = glm::vec4(0, 0, 0, 0.55f);
  GameObject& info = CreatePanel(shade, "InfoBox", {.place = {Anchor::Center, {0, 0}, {760, 520}}});
  CreateImage(info, "iconImage", {.place = {Anchor::Top, {0, -40}, {150, 150}}, .sprite = Icons::Coin()}).preserveAspect = true;
  CreateRichLabel(info, "titleText", {.place = {Anchor::Top, {0, -210}, {680, 70}}, .text = "CONGRATS", .fontSize = 56, .color = theme.gold,
                  .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateRichLabel(info, "descriptionText", {.place = {Anchor::Top, {0, -290}, {680, 110}}, .text = "YOU HAVE GOT 50 COINS. \nENJOY.", .fontSize = 38,
                  .color = theme.text, .alignment = TextAlign::MiddleCenter});
  Button& ok = CreateButton(info, "OkButton", {.place = {Anchor::Bottom, {0, 36}, {260, 96}}, .label = "OK", .color = theme.positive});
  ok.onClick.AddListener("ToggleInfo", c, [&c] { c.ToggleInfo(); });
  shade.SetActive(false);
  // The controller gets the full-screen shade and not just the box, so the darkening comes and
  // goes with the panel. Settings, shop and OK all flip this one object.
  c.infoPanel = &shade;

  // The scope: a black square with the lens, and black bars to the sides.
  GameObject& scope = CreateUiObject("scopeImg", canvas);
  scope.GetComponent<RectTransform>()->Stretch();
  Image& lens = CreateImage(scope, "Lens", {.place = {Anchor::Center, {0, 0}, {1080, 1080}}, .sprite = Icons::ScopeReticle()});
  // The scope covers the whole screen while the fire button is held. Neither the lens nor the bars
  // take the pointer, so they do not get in the way of the controls under them.
  lens.raycastTarget = false;
  for (float side : {-1.0f, 1.0f}) {
    GameObject& barObject = CreateUiObject(side < 0 ? "LeftBar" : "RightBar", scope);
    RectTransform& rt = *barObject.GetComponent<RectTransform>();
    rt.SetAnchorMin({side < 0 ? 0.0f : 0.5f, 0.0f});
    rt.SetAnchorMax({side < 0 ? 0.5f : 1.0f, 1.0f});
    rt.SetPivot({side < 0 ? 0.0f : 1.0f, 0.5f});
    // Each bar spans half the canvas less 539, one unit less than half the lens, so it overlaps
    // the lens by 1 and leaves no bright seam. On a canvas 1920 wide the left bar ends at 421 and
    // the lens begins at 420.
    rt.SetSizeDelta({-539.0f, 0.0f});
    Image& b = barObject.AddComponent<Image>();
    b.color = glm::vec4(0, 0, 0, 1);
    b.raycastTarget = false;
  }
  scope.SetActive(false);
  c.scope = &scope;
}

void BuildShowcase(Scene& scene) {
  GameObject& root = scene.CreateObject("Showcase");
  ShowcaseController& controller = root.AddComponent<ShowcaseController>();
  // Counted after the controller's own object is made and before the world is, so that the
  // controller is not in the table list; ShowView would otherwise switch it off along with the
  // table.
  const std::size_t before = scene.RootObjects().size();
  BuildWorld(scene, controller);
  // The table view's world is what BuildWorld made at the top, but the camera rig.
  const std::vector<GameObject*> roots = scene.RootObjects();
  for (std::size_t i = before; i < roots.size(); ++i) {
    // The rig is recognised by its name, so renaming it in BuildWorld means renaming it here. If
    // it were in the list, the camera would go off in every view but the table.
    if (roots[i]->name() != "Camera Rig") controller.table.push_back(roots[i]);
  }
  // Places and canvas are built after the list is taken, which keeps them out of it: the places
  // are switched one by one, and the widgets stay through every view.
  BuildPlaces(scene, controller);
  BuildCanvas(scene, controller);
}

}  // namespace

void RegisterShowcaseScene(platform::SceneManager& scenes) {
  // Goes ahead of the registration, so the skins are in place before BuildCanvas makes any widget.
  // Register is given the builder function itself, not a finished scene.
  Icons::InstallWidgetSkins();
  scenes.Register(kShowcaseScene, BuildShowcase);
}

}  // namespace marksman
