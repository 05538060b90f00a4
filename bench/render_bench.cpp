// Frame time of a full game-like frame: 500 meshes and a full canvas,
// drawn at 1280x720 in a window under Xvfb (Mesa's software renderer), and
// the canvas's own work (layout and overlay, no GL) on its own.
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "assets/prop_meshes.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/renderer.h"
#include "support/virtual_display.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "assets/icons.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/presentation.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace {

using namespace marksman;
using namespace marksman::platform;

// Everything but the props is built whatever meshCount is, so a count of 0 still gives the
// terrain, the light and the camera, and serves as the base the larger counts are compared with.
void BuildWorld(Scene& scene, int meshCount) {
  GameObject& env = scene.CreateObject("Environment");
  env.AddComponent<RenderEnvironment>();
  GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({45.0f, 30.0f, 0.0f});
  sun.AddComponent<Light>();
  GameObject& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0.0f, 4.0f, -12.0f});
  cam.transform().SetEulerAngles({15.0f, 0.0f, 0.0f});
  Camera& camera = cam.AddComponent<Camera>();
  // Sets every bit but bit 5, so the camera's mask leaves out layer 5 alone.
  camera.cullingMask = ~(1u << 5);

  TerrainDef t;
  t.size = {300.0f, 300.0f};
  t.resolution = 96;
  // Gentle waves between -2 and 2, so the ground is not one flat sheet.
  t.height = [](float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f); };
  GameObject& ground = scene.CreateObject("Terrain");
  AddMeshRenderer(ground, MakeTerrain(t), MakeTexturedMaterial(MakeGrassTexture(128, {0.5f, 0.75f, 0.35f, 1})));

  // A dozen materials and every prop kind, as a busy level would have.
  auto wood = MakeTexturedMaterial(MakeWoodTexture(128, {0.7f, 0.5f, 0.3f, 1}));
  auto dark = MakeMaterial({0.4f, 0.26f, 0.14f, 1});
  auto metal = MakeMaterial({0.35f, 0.37f, 0.4f, 1});
  auto glassA = MakeGlassMaterial({0.2f, 0.65f, 0.3f, 0.45f});
  auto glassB = MakeGlassMaterial({0.55f, 0.3f, 0.1f, 0.5f});
  auto label = MakeMaterial({1, 1, 1, 1});
  auto leaves = MakeMaterial({0.35f, 0.62f, 0.3f, 1});
  auto bark = MakeMaterial({0.45f, 0.32f, 0.2f, 1});
  auto red = MakeMaterial({0.85f, 0.3f, 0.25f, 1});
  auto blue = MakeMaterial({0.25f, 0.5f, 0.85f, 1});
  struct Kind {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
  };
  // Eleven kinds. Props of one kind share the same mesh and material objects through shared_ptr,
  // so 500 props still use only these few meshes and materials.
  const Kind kinds[] = {
      {MakeBottle(0.35f), {glassA, label}}, {MakeBottle(0.3f), {glassB, label}}, {MakeCrate(0.8f), {wood, dark}},
      {MakeBarrel(), {wood, metal}},         {MakeBox({0.6f, 0.6f, 0.6f}), {blue}}, {MakeSphere(0.4f), {red}},
      {MakeCylinder(0.3f, 0.8f), {red}},     {MakeCapsule(0.25f, 0.9f), {metal}}, {MakeTree(4.0f), {bark, leaves}},
      {MakeTree(3.5f, TreeKind::Round, 2), {bark, leaves}}, {MakeCart(), {wood, dark}},
  };
  const int perRow = 25;
  for (int i = 0; i < meshCount; ++i) {
    // Eleven kinds don't divide evenly into rows of 25, so the pattern shifts from row to row: row
    // 0 starts with kind 0, row 1 with kind 25 % 11 = 3.
    const Kind& k = kinds[static_cast<std::size_t>(i) % std::size(kinds)];
    GameObject& o = scene.CreateObject("Prop");
    // Columns run from x = -20 (column 0) to 18.4 (column 24), 1.6 apart. The integer division i /
    // perRow below gives the row, so 500 props fill 20 rows from z = 0 to 38.
    float x = (static_cast<float>(i % perRow) - perRow * 0.5f) * 1.6f;
    float z = static_cast<float>(i / perRow) * 2.0f;
    o.transform().SetPosition({x, 0.0f, z});
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = k.mesh;
    r.materials = k.materials;
  }
}

// A full screen: the top bar, the score bar and bullets, two panels, a level list, icons and the fire button.
void BuildCanvas() {
  const UiTheme& theme = Theme();
  GameObject& canvas = CreateCanvas("Canvas");
  GameObject& coins = CreatePanel(canvas, "CoinPill", {.place = {Anchor::TopLeft, {40, -36}, {330, 96}}});
  CreateImage(coins, "CoinIcon", {.place = {Anchor::Left, {12, 0}, {76, 76}}, .sprite = Icons::Coin()});
  CreateLabel(coins, "CoinText", {.place = {Anchor::Left, {104, 0}, {210, 70}}, .text = "1,250", .fontSize = 52, .color = theme.gold, .alignment = TextAlign::MiddleLeft, .bold = true});
  CreateLabel(canvas, "Title", {.place = {Anchor::Top, {0, -30}, {900, 90}}, .text = "LEVEL 12", .fontSize = 64, .color = theme.text, .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateIconButton(canvas, "PauseButton", {.place = {Anchor::TopRight, {-40, -36}, {110, 110}}, .icon = Icons::Pause(), .color = theme.accent});
  Image& bar = CreateProgressBar(canvas, "Score_bar", {.place = {Anchor::Top, {0, -140}, {640, 46}}});
  bar.SetFillAmount(0.6f);
  GameObject& bullets = CreateUiObject("Bullets", canvas);
  ApplyPlace(bullets, {Anchor::Top, {0, -200}, {640, 90}});
  LayoutGroup& row = bullets.AddComponent<LayoutGroup>();
  row.SetKind(LayoutKind::Horizontal);
  row.SetSpacing({14, 0});
  // All eight icons are given the same place; spreading them is left to the horizontal
  // LayoutGroup. They need 8 * 32 + 7 * 14 = 354 of the row's 640 units.
  for (int i = 0; i < 8; ++i) CreateImage(bullets, "Bullet_Icon", {.place = {Anchor::Center, {0, 0}, {32, 86}}, .sprite = Icons::Bullet()});
  GameObject& left = CreatePanel(canvas, "Panel", {.place = {Anchor::Left, {32, 20}, {540, 660}}});
  for (int i = 0; i < 4; ++i) {
    // Two columns and two rows: i % 2 picks x = -124 or 124, and the integer division i / 2 picks
    // y = -96 or -204. Button 3 therefore sits at (124, -204).
    CreateButton(left, "Button" + std::to_string(i), {.place = {Anchor::Top, {(i % 2) ? 124.0f : -124.0f, -96.0f - 108.0f * (i / 2)}, {226, 92}},
                 .label = i % 2 ? "SHOP" : "PLAY", .color = i % 2 ? theme.neutral : theme.accent});
  }
  CreateSlider(left, "Music", {.place = {Anchor::Top, {36, -372}, {390, 52}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.7f});
  CreateSlider(left, "Sound", {.place = {Anchor::Top, {36, -444}, {390, 52}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.3f});
  // Exercises bold, colour and relative size tags in one label, so markup is part of the measured
  // canvas work.
  CreateRichLabel(left, "Rich", {.place = {Anchor::Bottom, {0, 30}, {480, 140}},
                  .text = "<b>Rich</b> text in <color=#ffc933>colour</color>,\n<size=+14>bigger</size> and <size=-10>smaller</size>", .fontSize = 34});
  GameObject& right = CreatePanel(canvas, "LevelPanel", {.place = {Anchor::Right, {-32, 20}, {560, 660}}});
  ScrollView& list = CreateScrollView(right, "LevelScroll", {.place = {Anchor::Bottom, {0, 20}, {524, 550}}, .cellSize = {136, 136}, .spacing = {18, 18}});
  for (int i = 0; i < 100; ++i) {
    // A hundred buttons with a two-line rich label each are the largest group of widgets on the
    // canvas. They go under the list's content object and carry no place of their own, as the
    // scroll view was given the cell size and spacing.
    Button& b = CreateButton(list.content->gameObject(), "Level" + std::to_string(i + 1), {.place = {}, .label = ""});
    CreateRichLabel(b.gameObject(), "LevelNo", {.place = {Anchor::Center, {0, 4}, {126, 118}},
                    .text = std::to_string(i + 1) + "\n<size=-20>Level</size>", .fontSize = 48, .color = theme.text, .alignment = TextAlign::MiddleCenter, .bold = true});
  }
  GameObject& strip = CreatePanel(canvas, "IconStrip", {.place = {Anchor::Bottom, {0, 24}, {620, 210}}});
  CreateImage(strip, "Rifle", {.place = {Anchor::BottomLeft, {20, 10}, {280, 88}}, .sprite = Icons::SniperRifle()}).preserveAspect = true;
  CreateImage(strip, "Shotgun", {.place = {Anchor::BottomRight, {-20, 10}, {280, 88}}, .sprite = Icons::Shotgun()}).preserveAspect = true;
  CreateImage(canvas, "FireButton", {.place = {Anchor::BottomRight, {-60, 24}, {160, 160}}, .sprite = Icons::Circle(), .color = theme.negative});
}

// The machine's one-minute load average while the run ended (other work
// shares the software renderer's threads, so the frame time depends on it).
double LoadAverage() {
  // The first number in this file is the one-minute average. If the file can't be opened the
  // result stays -1, which can't be mistaken for a real load.
  std::ifstream in("/proc/loadavg");
  double load = -1.0;
  if (in) in >> load;
  return load;
}

// CPU seconds the calling thread (the game's) has used.
double ThreadCpuSeconds() {
  timespec t{};
  // This clock counts only the calling thread and stands still while it sleeps or waits. Two
  // readings can be subtracted only if both were taken on the same thread.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Owns all that one windowed run needs. Members are destroyed in reverse order, so the window
// closes before the virtual display it may be on; keep display declared first.
struct WindowedScene {
  std::unique_ptr<testing::VirtualDisplay> display;
  Window window;
  std::unique_ptr<Engine> engine;
  Presentation presentation;
  std::string error;

  // Returns false with the reason in error when the display or the window can't be opened. Frame
  // may be called only after it has returned true, since the engine doesn't exist before that.
  bool Open(int meshes) {
    // A virtual display is preferred even when DISPLAY is set, which keeps the run on a screen of
    // known size. The existing display is used only when no virtual one is available.
    if (!std::getenv("DISPLAY") || testing::VirtualDisplay::Available()) {
      display = testing::VirtualDisplay::Start(1280, 720, error);
      if (!display) return false;
    }
    WindowDef def;
    // With vsync on, presenting would wait for the screen's refresh and the benchmark would
    // measure that wait instead of the work.
    def.vsync = false;
    if (!window.Open(def, error)) return false;
    engine = std::make_unique<Engine>(EngineConfig{});
    // Takes meshes by value because the engine holds on to this callback, while the parameter ends
    // with Open.
    engine->scenes().Register("Bench", [meshes](Scene& scene) {
      BuildWorld(scene, meshes);
      BuildCanvas();
    });
    // Comes before StartWithScene, so the skins are in place when the scene's widgets are created.
    Icons::InstallWidgetSkins();
    presentation = InstallRenderAndUi(*engine, &window);
    // Only one scene is registered, so index 0 is "Bench".
    engine->StartWithScene(0);
    return true;
  }
  void Frame() {
    window.PollEvents(engine->input());
    // Game time moves on by a fixed 1/60 s however long the frame really took, so a slow machine
    // simulates the same sequence of frames as a fast one.
    engine->Frame(1.0 / 60.0);
    window.Present();
  }
  // Takes the engine down first, while the window and the presentation still exist. Left to member
  // order, presentation would be destroyed before the engine.
  ~WindowedScene() { engine.reset(); }
};

void BM_FullFrame(benchmark::State& state) {
  WindowedScene s;
  if (!s.Open(static_cast<int>(state.range(0)))) {
    // After an error is reported the timed loop must not run, so the function returns at once.
    state.SkipWithError(("no window: " + s.error).c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) s.Frame();  // uploads and first layouts
  // std::clock adds up CPU time over the whole process, while ThreadCpuSeconds covers this thread
  // alone. Both are read after the ten warm-up frames, so building and uploading are left out.
  const std::clock_t cpuStart = std::clock();
  const double mainStart = ThreadCpuSeconds();
  for (auto _ : state) s.Frame();
  const double mainMs = 1000.0 * (ThreadCpuSeconds() - mainStart);
  // CPU time of every thread (the game's and the software renderer's), per frame.
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  // Read once after the loop, so these counters are not averaged over the run as the CPU times
  // are.
  const RenderStats& stats = s.presentation.renderer->stats();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = stats.drawCalls;
  state.counters["meshes"] = stats.instances;
  state.counters["culled"] = stats.culled;
  state.counters["load1"] = LoadAverage();
  // Can be larger than the frame time, because threads working side by side add up: four threads
  // busy for 10 ms each give 40 ms. The max with 1 rules out a division by zero.
  state.counters["cpuAllThreadsMs"] = cpuMs / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["cpuMainThreadMs"] = mainMs / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["materials"] = stats.materialSwitches;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["overlayVerts"] = static_cast<double>(stats.overlayVertices);
}
// Real time is used because the software renderer works on other threads, whose work the main
// thread's CPU time would miss. At least 3 s per count evens out slow frames.
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The canvas's frame work without drawing: layout, button states, overlay building.
void BM_CanvasFrameHeadless(benchmark::State& state) {
  Engine engine(EngineConfig{});
  engine.scenes().Register("Bench", [](Scene&) { BuildCanvas(); });
  Icons::InstallWidgetSkins();
  // With a null window there is nothing to present, and the overlay is built by hand in the loops
  // below.
  Presentation p = InstallRenderAndUi(engine, nullptr);
  engine.StartWithScene(0);
  OverlayDrawList list;
  // Ten untimed rounds let first layouts and the growth of the list's storage happen before
  // measuring.
  for (int i = 0; i < 10; ++i) {
    engine.Frame();
    list.Clear();
    p.ui->BuildOverlay(list, {1280, 720});
  }
  for (auto _ : state) {
    engine.Frame();
    // Cleared every round so the list holds a single overlay; without it the vertices counter
    // below would not be the size of one frame.
    list.Clear();
    p.ui->BuildOverlay(list, {1280, 720});
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
BENCHMARK(BM_CanvasFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
