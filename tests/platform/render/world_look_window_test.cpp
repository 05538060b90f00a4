// The environment's look drawn in a real window under a private Xvfb: the
// clouds show by their cover, open water moves, and a prop's shadow falls on
// the table it stands on. Skipped, saying why, where Xvfb is missing.
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/math/conventions.h"
#include "platform/render/camera.h"
#include "platform/render/draw_stages.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/presentation.h"
#include "support/virtual_display.h"

namespace marksman::platform {
namespace {

// A window, an engine drawing `build`'s scene into it, and screenshots of it.
class LookWindow {
 public:
  // False (with `skip` set) where there is no Xvfb, or (with `error`) where it fails.
  bool Open(const std::function<void(Scene&)>& build, std::string& skip, std::string& error) {
    display_ = testing::VirtualDisplay::Start(640, 360, error);
    if (!display_) {
      if (!testing::VirtualDisplay::Available()) skip = "Xvfb is not installed (apt install xvfb): no window to draw in";
      return false;
    }
    WindowDef def;
    def.width = 640;
    def.height = 360;
    def.vsync = false;
    if (!window_.Open(def, error)) return false;
    engine_ = std::make_unique<Engine>(EngineConfig{});
    engine_->scenes().Register("Look", build);
    presentation_ = InstallRenderAndUi(*engine_, &window_);
    engine_->StartWithScene(0);
    return true;
  }
  ~LookWindow() { engine_.reset(); }

  // Steps a frame of `dt` seconds and reads the picture back (RGBA rows from the top).
  std::vector<std::uint8_t> Frame(double dt = 1.0 / 60.0) {
    engine_->Frame(dt);
    window_.Present();
    std::vector<std::uint8_t> rgba;
    glm::ivec2 size;
    std::string error;
    EXPECT_TRUE(presentation_.renderer->CapturePixels(1, rgba, size, error)) << error;
    return rgba;
  }
  // Steps a frame of `dt` seconds without reading it back (the stats are the window's frame).
  void Step(double dt = 1.0 / 60.0) {
    engine_->Frame(dt);
    window_.Present();
  }
  EnvironmentLook& look() { return engine_->FindObjectOfType<RenderEnvironment>()->look; }
  Engine& engine() { return *engine_; }
  const RenderStats& stats() const { return presentation_.renderer->stats(); }
  Renderer& renderer() { return *presentation_.renderer; }

 private:
  std::unique_ptr<testing::VirtualDisplay> display_;
  Window window_;
  std::unique_ptr<Engine> engine_;
  Presentation presentation_;
};

#define OPEN_OR_SKIP(w, build)                    \
  do {                                            \
    std::string skip, error;                      \
    if (!(w).Open(build, skip, error)) {          \
      if (!skip.empty()) GTEST_SKIP() << skip;    \
      FAIL() << error;                            \
    }                                             \
  } while (false)

GameObject& AddCamera(Scene& scene, glm::vec3 at, glm::vec3 lookAt) {
  GameObject& cam = scene.CreateObject("Main Camera");
  cam.transform().SetPosition(at);
  cam.transform().SetRotation(LookRotation(glm::normalize(lookAt - at)));
  Camera& camera = cam.AddComponent<Camera>();
  camera.clearFlags = CameraClear::Sky;
  return cam;
}

void AddSun(Scene& scene, glm::vec3 direction) {
  GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetRotation(LookRotation(glm::normalize(direction)));
  sun.AddComponent<Light>();
}

std::size_t Pixels(const std::vector<std::uint8_t>& rgba, const std::function<bool(int, int, int)>& test) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) n += test(rgba[i], rgba[i + 1], rgba[i + 2]) ? 1 : 0;
  return n;
}

TEST(WorldLookWindow, CloudsCoverTheSkyByTheirCoverAndNoneShowInAClearSky) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    scene.CreateObject("Environment").AddComponent<RenderEnvironment>();
    AddSun(scene, {0.3f, -0.6f, 0.5f});
    AddCamera(scene, {0.0f, 1.7f, 0.0f}, {0.0f, 4.0f, 10.0f});  // looking up into the sky
  };
  OPEN_OR_SKIP(w, build);
  // Magenta clouds: no sky gradient comes near that colour.
  w.look().cloudColor = {1.0f, 0.1f, 0.9f};
  auto cloudy = [](int r, int g, int b) { return r > 150 && g < 110 && b > 130; };
  const std::size_t total = 640u * 360u;
  w.look().cloudCover = 0.0f;
  const auto clear = w.Frame();
  EXPECT_EQ(Pixels(clear, cloudy), 0u);
  // Pixels a cloud covers: far from the clear sky's colour, towards the clouds'.
  const auto clouded = [&](const std::vector<std::uint8_t>& rgba) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      n += rgba[i + 1] + 40 < clear[i + 1] ? 1 : 0;  // the clouds have little green
    }
    return n;
  };
  w.look().cloudCover = 0.5f;
  const std::size_t half = clouded(w.Frame());
  w.look().cloudCover = 1.0f;
  const auto overcastFrame = w.Frame();
  const std::size_t overcast = clouded(overcastFrame);
  EXPECT_GT(half, total / 8);
  EXPECT_GT(overcast, total * 6 / 10);
  EXPECT_GT(overcast, half + total / 10);
  EXPECT_GT(Pixels(overcastFrame, cloudy), total / 4);
}

TEST(WorldLookWindow, OpenWaterShowsAboveTheGroundAndItsSurfaceMovesFromFrameToFrame) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    EnvironmentLook& look = scene.CreateObject("Environment").AddComponent<RenderEnvironment>().look;
    look.water = true;
    look.waterLevel = 0.0f;
    look.waterColor = {0.1f, 0.3f, 0.4f};
    AddSun(scene, {0.3f, -0.6f, 0.5f});
    AddCamera(scene, {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 12.0f});
    // Ground under the left half, above the water.
    GameObject& bank = scene.CreateObject("Bank");
    bank.transform().SetPosition({-50.0f, 0.5f, 20.0f});
    AddMeshRenderer(bank, MakeBox({100.0f, 1.0f, 100.0f}), MakeMaterial({0.9f, 0.1f, 0.1f, 1.0f}));
  };
  OPEN_OR_SKIP(w, build);
  const auto a = w.Frame();
  EXPECT_TRUE(w.stats().water);
  const auto b = w.Frame(0.7);
  // The right half is water: changed between the frames; the red bank on the left is not.
  std::size_t changedWater = 0;
  std::size_t changedBank = 0;
  std::size_t bank = 0;
  for (int y = 0; y < 180; ++y) {  // the lower half of the picture (rows from the top: 180..359)
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = (static_cast<std::size_t>(359 - y) * 640u + static_cast<std::size_t>(x)) * 4u;
      const int diff = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
      const bool red = a[i] > 2 * a[i + 1] + 40;
      if (red) {
        ++bank;
        changedBank += diff > 6 ? 1 : 0;
      } else if (x > 340) {
        changedWater += diff > 6 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(bank, 20000u) << "the bank hides the water where it is higher";
  EXPECT_EQ(changedBank, 0u);
  EXPECT_GT(changedWater, 300u * 180u / 10u);
}

TEST(WorldLookWindow, APropOnATableDarkensTheTableTopBesideItOnTheSideAwayFromTheSun) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    EnvironmentLook& look = scene.CreateObject("Environment").AddComponent<RenderEnvironment>().look;
    look.groundHeight = [](float, float) { return 0.0f; };
    AddSun(scene, {1.0f, -1.0f, 0.0f});  // travelling +X, 45 degrees down
    AddCamera(scene, {0.4f, 3.0f, -2.5f}, {0.4f, 1.05f, 0.0f});
    GameObject& table = scene.CreateObject("Table");
    table.transform().SetPosition({0.0f, 1.0f, 0.0f});
    AddMeshRenderer(table, MakeBox({2.0f, 0.1f, 2.0f}), MakeMaterial({0.8f, 0.8f, 0.8f, 1.0f}));
    GameObject& prop = scene.CreateObject("Prop");
    prop.transform().SetPosition({0.0f, 1.35f, 0.0f});
    AddMeshRenderer(prop, MakeBox({0.3f, 0.6f, 0.3f}), MakeMaterial({0.2f, 0.3f, 0.8f, 1.0f}));
  };
  OPEN_OR_SKIP(w, build);
  w.Frame();
  // Where the table top at (0.4, 1.05, 0) lands on the screen.
  const Camera* camera = w.engine().FindObjectOfType<Camera>();
  ASSERT_NE(camera, nullptr);
  const CameraView view = MakeCameraView(*camera, {640, 360});
  const glm::vec4 clip = view.viewProj * glm::vec4(0.4f, 1.05f, 0.0f, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const int x = static_cast<int>((ndc.x * 0.5f + 0.5f) * 640.0f);
  const int yFromTop = 359 - static_cast<int>((ndc.y * 0.5f + 0.5f) * 360.0f);
  ASSERT_TRUE(x >= 0 && x < 640 && yFromTop >= 0 && yFromTop < 360);
  const auto brightness = [&](const std::vector<std::uint8_t>& rgba) {
    const std::size_t i = (static_cast<std::size_t>(yFromTop) * 640u + static_cast<std::size_t>(x)) * 4u;
    return rgba[i] + rgba[i + 1] + rgba[i + 2];
  };
  // Blobs where the shadow map is off; the map itself where it is on.
  w.renderer().SetShadowMap(false);
  const int shaded = brightness(w.Frame());
  EXPECT_GT(w.stats().shadowBlobs, 1);
  w.renderer().SetShadowMap(true);
  const int mapped = brightness(w.Frame());
  EXPECT_TRUE(w.stats().shadowMap);
  w.engine().FindObject("Prop")->SetActive(false);
  const int lit = brightness(w.Frame());
  EXPECT_LT(shaded, lit * 0.8) << "shaded " << shaded << ", lit " << lit;
  EXPECT_LT(mapped, lit * 0.8) << "shaded by the map " << mapped << ", lit " << lit;
}

// Where `world` lands in the 640x360 picture of `camera`: x and the row from the top.
glm::ivec2 OnScreen(const Camera& camera, const glm::vec3& world) {
  const CameraView view = MakeCameraView(camera, {640, 360});
  const glm::vec4 clip = view.viewProj * glm::vec4(world, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {static_cast<int>((ndc.x * 0.5f + 0.5f) * 640.0f), 359 - static_cast<int>((ndc.y * 0.5f + 0.5f) * 360.0f)};
}

int Brightness(const std::vector<std::uint8_t>& rgba, glm::ivec2 at) {
  const std::size_t i = (static_cast<std::size_t>(at.y) * 640u + static_cast<std::size_t>(at.x)) * 4u;
  return rgba[i] + rgba[i + 1] + rgba[i + 2];
}

// A post between the sun and an upright backdrop: the sun's shadow map lays
// the post's shadow on the backdrop (a blob cannot climb it), and on the
// ground at the post's foot; with the map off, the backdrop is lit there.
// The scene lies a few metres from the eye: a finer map 6 m each side of it
// (narrower than the range's 8) shades it, and with that map left out (a
// half-width of 0) the range's map does.
class ShadowMapWindow : public ::testing::TestWithParam<float> {};

TEST_P(ShadowMapWindow, ShadesAnUprightBackdropBehindAPropAndTheGroundAtItsFoot) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    EnvironmentLook& look = scene.CreateObject("Environment").AddComponent<RenderEnvironment>().look;
    look.groundHeight = [](float, float) { return 0.0f; };
    AddSun(scene, {0.0f, -0.5f, 1.0f});  // travelling +Z, low, towards the backdrop
    AddCamera(scene, {3.0f, 1.8f, -4.0f}, {0.0f, 1.0f, 2.0f});
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({0.0f, -0.05f, 0.0f});
    AddMeshRenderer(ground, MakeBox({30.0f, 0.1f, 30.0f}), MakeMaterial({0.7f, 0.7f, 0.6f, 1.0f}));
    GameObject& backdrop = scene.CreateObject("Backdrop");
    backdrop.transform().SetPosition({0.0f, 1.5f, 3.0f});
    AddMeshRenderer(backdrop, MakeBox({4.0f, 3.0f, 0.1f}), MakeMaterial({0.8f, 0.8f, 0.8f, 1.0f}));
    GameObject& post = scene.CreateObject("Post");
    post.transform().SetPosition({0.0f, 1.0f, 0.0f});
    AddMeshRenderer(post, MakeBox({0.4f, 2.0f, 0.4f}), MakeMaterial({0.3f, 0.2f, 0.1f, 1.0f}));
  };
  OPEN_OR_SKIP(w, build);
  ShadowMapDef def;
  def.nearHalfExtent = GetParam();
  w.renderer().SetShadowMapDef(def);
  const Camera* camera = w.engine().FindObjectOfType<Camera>();
  ASSERT_NE(camera, nullptr);
  // The post's shadow climbs the backdrop's front (z = 2.95) to about 0.5 m
  // (the sun drops 0.5 m a metre, the post is 2 m tall), and covers the ground between them.
  const glm::ivec2 wall = OnScreen(*camera, {0.0f, 0.3f, 2.94f});
  const glm::ivec2 foot = OnScreen(*camera, {0.0f, 0.0f, 1.6f});
  for (const glm::ivec2 p : {wall, foot}) ASSERT_TRUE(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 360);
  const auto on = w.Frame();
  EXPECT_TRUE(w.stats().shadowMap);
  EXPECT_EQ(w.renderer().nearShadowMapFit().valid, GetParam() > 0.0f);
  EXPECT_GE(w.stats().shadowCasters, 3);
  w.renderer().SetShadowMap(false);
  const auto off = w.Frame();
  EXPECT_FALSE(w.stats().shadowMap);
  EXPECT_LT(Brightness(on, wall), Brightness(off, wall) * 0.7) << "on " << Brightness(on, wall) << ", off "
                                                                  << Brightness(off, wall);
  // A lit part of the backdrop, beside the shadow, is as bright either way.
  const glm::ivec2 beside = OnScreen(*camera, {1.5f, 0.3f, 2.94f});
  EXPECT_NEAR(Brightness(on, beside), Brightness(off, beside), 12);
  const glm::ivec2 besideFoot = OnScreen(*camera, {1.5f, 0.0f, 1.6f});
  EXPECT_LT(Brightness(on, foot), Brightness(on, besideFoot) * 0.8);
  // The map is kept while nothing moves, and drawn again when the post does: its shadow goes with it.
  w.renderer().SetShadowMap(true);
  w.Step();
  w.Step();
  EXPECT_EQ(w.stats().shadowMapDraws, 0);
  w.engine().FindObject("Post")->transform().SetPosition({1.5f, 1.0f, 0.0f});
  w.Step();
  EXPECT_EQ(w.stats().shadowMapDraws, 1);
  EXPECT_EQ(w.stats().shadowMovingCasters, 1);
  // While it has just moved it is drawn over the still casters' map, which is kept.
  w.Step();
  EXPECT_EQ(w.stats().shadowMapDraws, 0);
  EXPECT_EQ(w.stats().shadowMovingCasters, 1);
  const auto moved = w.Frame();
  EXPECT_LT(Brightness(moved, besideFoot), Brightness(on, besideFoot) * 0.8);
  EXPECT_NEAR(Brightness(moved, foot), Brightness(on, besideFoot), 12);
  // Moving on while it is still a mover, only the texels it left and the
  // ones it takes are put back from the still map: where it stood is lit again.
  const glm::ivec2 otherFoot = OnScreen(*camera, {-1.5f, 0.0f, 1.6f});
  const int otherLit = Brightness(moved, otherFoot);
  w.engine().FindObject("Post")->transform().SetPosition({-1.5f, 1.0f, 0.0f});
  const auto movedAgain = w.Frame();
  EXPECT_EQ(w.stats().shadowMapDraws, 0);
  EXPECT_GT(w.stats().shadowTexelsCopied, 0);
  EXPECT_LT(w.stats().shadowTexelsCopied, 2 * 1024 * 1024 / 20);  // of the two maps' two million texels
  EXPECT_NEAR(Brightness(movedAgain, besideFoot), Brightness(on, besideFoot), 12);
  EXPECT_LT(Brightness(movedAgain, otherFoot), otherLit * 0.8);
}

INSTANTIATE_TEST_SUITE_P(WorldLookWindow, ShadowMapWindow, ::testing::Values(6.0f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& param) {
                           return param.param > 0.0f ? std::string("FinerMapAroundTheEye") : std::string("RangeMapAlone");
                         });

// A terrain's tiles that no shadow reaches are drawn without the shadow
// map's lookups and look as they do with the map off; the post's shadow
// still falls on the tiles around its foot.
TEST(WorldLookWindow, TerrainTilesBeyondEveryShadowLookTheSameWithoutTheLookups) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    EnvironmentLook& look = scene.CreateObject("Environment").AddComponent<RenderEnvironment>().look;
    look.groundHeight = [](float, float) { return 0.0f; };
    AddSun(scene, {0.0f, -0.5f, 1.0f});
    AddCamera(scene, {3.0f, 2.5f, -8.0f}, {0.0f, 0.0f, 6.0f});
    TerrainDef def;
    def.size = {120.0f, 120.0f};
    def.resolution = 48;  // tiles of 7.5 m
    AddMeshRenderer(scene.CreateObject("Ground"), MakeTerrain(def), MakeMaterial({0.7f, 0.7f, 0.6f, 1.0f}));
    GameObject& post = scene.CreateObject("Post");
    post.transform().SetPosition({0.0f, 1.0f, 0.0f});
    AddMeshRenderer(post, MakeBox({0.4f, 2.0f, 0.4f}), MakeMaterial({0.3f, 0.2f, 0.1f, 1.0f}));
  };
  OPEN_OR_SKIP(w, build);
  const Camera* camera = w.engine().FindObjectOfType<Camera>();
  ASSERT_NE(camera, nullptr);
  const glm::ivec2 foot = OnScreen(*camera, {0.0f, 0.0f, 1.6f});
  const glm::ivec2 far = OnScreen(*camera, {-9.0f, 0.0f, 16.0f});
  for (const glm::ivec2 p : {foot, far}) ASSERT_TRUE(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 360);
  const auto on = w.Frame();
  EXPECT_TRUE(w.stats().shadowMap);
  EXPECT_GT(w.stats().groundTilesShadowed, 0);
  EXPECT_GT(w.stats().groundTilesLit, w.stats().groundTilesShadowed);
  w.renderer().SetShadowMap(false);
  const auto off = w.Frame();
  EXPECT_EQ(w.stats().groundTilesShadowed + w.stats().groundTilesLit, 0);
  EXPECT_LT(Brightness(on, foot), Brightness(on, far) * 0.8) << "foot " << Brightness(on, foot) << ", far "
                                                              << Brightness(on, far);
  EXPECT_NEAR(Brightness(on, far), Brightness(off, far), 6);
}

// Walled water lies darker along its walls, in their shade: a strip a metre
// or two from the wall against water well inside it, which is as light as
// water further in; water without walls has no such strip.
TEST(WorldLookWindow, WalledWaterIsDarkerAlongItsWallsThanInTheOpen) {
  LookWindow w;
  const auto build = [](Scene& scene) {
    EnvironmentLook& look = scene.CreateObject("Environment").AddComponent<RenderEnvironment>().look;
    look.water = true;
    look.waterLevel = 0.0f;
    look.waterColor = {0.1f, 0.3f, 0.4f};
    look.fog = false;
    look.waterWalls = {{-4.0f, -100.0f, 100.0f, 100.0f}};  // one wall in view, along x = -4
    AddSun(scene, {0.3f, -0.6f, 0.5f});
    AddCamera(scene, {0.0f, 14.0f, -1.0f}, {0.0f, 0.0f, 0.0f});
  };
  OPEN_OR_SKIP(w, build);
  const Camera* camera = w.engine().FindObjectOfType<Camera>();
  ASSERT_NE(camera, nullptr);
  // Summed over a few metres along the wall, so the ripples average out.
  const auto strip = [&](const std::vector<std::uint8_t>& rgba, float x) {
    int sum = 0;
    for (float z = -3.0f; z <= 3.0f; z += 0.5f) {
      const glm::ivec2 at = OnScreen(*camera, {x, 0.0f, z});
      EXPECT_TRUE(at.x >= 0 && at.x < 640 && at.y >= 0 && at.y < 360) << x << ", " << z;
      if (at.x < 0 || at.x >= 640 || at.y < 0 || at.y >= 360) return 0;
      sum += Brightness(rgba, at);
    }
    return sum;
  };
  const auto walled = w.Frame();
  const int byWall = strip(walled, -3.0f);
  const int inside = strip(walled, 6.0f);
  const int further = strip(walled, 9.0f);
  EXPECT_LT(byWall, inside * 0.85) << "by the wall " << byWall << ", inside " << inside;
  EXPECT_NEAR(further, inside, inside * 0.08);
  w.look().waterWalls.clear();
  const auto open = w.Frame();
  EXPECT_NEAR(strip(open, -3.0f), strip(open, 6.0f), strip(open, 6.0f) * 0.12);
}

}  // namespace
}  // namespace marksman::platform
