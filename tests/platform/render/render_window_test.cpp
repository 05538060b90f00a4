// Draws a scene and a canvas in a real window under a private Xvfb and
// checks the screenshot's pixels. Skipped, saying why, where Xvfb is missing.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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
#include "platform/ui/presentation.h"
#include "platform/ui/widgets.h"

namespace marksman::platform {
namespace {

struct Rgb {
  int r, g, b;
};

// Wraps a captured frame as four bytes per pixel, rows packed without padding. Nothing checks the
// coordinates, so callers must stay within 0 to size - 1 on both axes.
class Shot {
 public:
  Shot(std::vector<std::uint8_t> rgba, glm::ivec2 size) : rgba_(std::move(rgba)), size_(size) {}
  /// Pixel at window position (x, y), y from the bottom as the game counts it.
  Rgb At(int x, int y) const {
    // The rows are stored from the top down, so y is flipped: in a 720-pixel-high shot, y = 0
    // reads row 719 and y = 719 reads row 0. Widening before the product keeps the arithmetic in
    // size_t.
    std::size_t i = (static_cast<std::size_t>(size_.y - 1 - y) * static_cast<std::size_t>(size_.x) +
                     static_cast<std::size_t>(x)) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2]};
  }
  glm::ivec2 size() const { return size_; }

 private:
  std::vector<std::uint8_t> rgba_;
  glm::ivec2 size_;
};

// Each channel is checked on its own without stopping the test, so one failure shows every channel
// that is off.
void ExpectColor(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// Both tests register this builder, and the pixel checks depend on its numbers, so a change to a
// place or colour here must be carried over to them.
void BuildScene(Scene& scene) {
  GameObject& cam = scene.CreateObject("Main Camera");
  Camera& camera = cam.AddComponent<Camera>();
  camera.clearFlags = CameraClear::SolidColor;
  // In bytes this is 0.1 * 255 = 25.5, then 51 and 153, which is where the expected background of
  // {26, 51, 153} comes from.
  camera.backgroundColor = {0.1f, 0.2f, 0.6f, 1.0f};
  // Every layer bit is set except bit 5.
  camera.cullingMask = ~(1u << 5);
  GameObject& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({50.0f, 20.0f, 0.0f});
  sun.AddComponent<Light>();
  // An unlit red box straight ahead: its colour comes out exactly.
  GameObject& box = scene.CreateObject("Target");
  // The box is two deep and centred at z = 6, so its near face is at z = 5 and covers the middle
  // pixel.
  box.transform().SetPosition({0.0f, 0.0f, 6.0f});
  auto red = MakeMaterial({1.0f, 0.0f, 0.0f, 1.0f});
  red->unlit = true;
  AddMeshRenderer(box, MakeBox({2.0f, 2.0f, 2.0f}), red);
  // Lit props to the side, and a box behind the camera that must not show.
  GameObject& barrel = scene.CreateObject("Barrel");
  barrel.transform().SetPosition({-3.0f, -1.0f, 8.0f});
  AddMeshRenderer(barrel, MakeBarrel(), MakeMaterial({0.6f, 0.4f, 0.2f, 1.0f}));
  GameObject& behind = scene.CreateObject("Behind");
  // At z = -6 and one deep, it lies wholly behind the view, which gives the culled count something
  // to find.
  behind.transform().SetPosition({0.0f, 0.0f, -6.0f});
  AddMeshRenderer(behind, MakeBox({2.0f, 2.0f, 1.0f}), red);

  GameObject& canvas = CreateCanvas("Canvas");
  CreateImage(canvas, "Swatch", {.place = {Anchor::BottomLeft, {100, 100}, {300, 200}}, .sprite = nullptr, .color = {1.0f, 0.5f, 0.0f, 1.0f}});
  // In the window the label spans two thirds of its reference rectangle, about x 800 to 1200 and y
  // 533 to 667. The pixel scan stays a few pixels inside that. The text shadow is turned off so
  // that it adds no third colour to the white and background being counted.
  CreateLabel(canvas, "Title", {.place = {Anchor::BottomLeft, {1200, 800}, {600, 200}}, .text = "MARKSMAN", .fontSize = 90, .color = {1, 1, 1, 1},
              .alignment = TextAlign::MiddleCenter, .bold = true})
      .shadow.enabled = false;
}

TEST(RenderWindow, DrawsASceneAndACanvasIntoAScreenshot) {
  std::string error;
  // Declared before the window so that it is destroyed after it: the window needs its display
  // until it closes.
  auto display = testing::VirtualDisplay::Start(1280, 720, error);
  if (!display) {
    // Only a missing Xvfb skips the test; a server that is installed but does not start is a
    // failure.
    if (!testing::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (apt install xvfb): no window to draw in";
    FAIL() << error;
  }
  Window window;
  WindowDef def;
  def.vsync = false;
  ASSERT_TRUE(window.Open(def, error)) << error;
  ASSERT_EQ(window.DrawableSize(), glm::ivec2(1280, 720));
  {
    // The inner block ends the engine and its renderer while the window they draw into is still
    // open.
    Engine engine(EngineConfig{});
    engine.scenes().Register("Render", BuildScene);
    Presentation p = InstallRenderAndUi(engine, &window);
    engine.StartWithScene(0);
    engine.Frame();
    window.Present();
    EXPECT_GE(p.renderer->stats().drawCalls, 2);
    EXPECT_GE(p.renderer->stats().culled, 1);  // the box behind the camera

    std::vector<std::uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(p.renderer->CapturePixels(1, rgba, size, error)) << error;
    ASSERT_EQ(size, glm::ivec2(1280, 720));
    Shot shot(rgba, size);

    // Not blank: many colours (lit shading, anti-aliased edges and text).
    std::set<int> colours;
    // Every third pixel each way gives 240 * 427 samples, enough to count colours without reading
    // the whole frame.
    for (int y = 0; y < 720; y += 3) {
      for (int x = 0; x < 1280; x += 3) {
        Rgb c = shot.At(x, y);
        // Packs the three channels into one integer so the set counts distinct colours.
        colours.insert(c.r << 16 | c.g << 8 | c.b);
      }
    }
    // The flat fills account for only a handful of colours, so passing 50 takes shading and
    // smoothed edges.
    EXPECT_GT(colours.size(), 50u);
    ExpectColor(shot.At(640, 360), {255, 0, 0}, 2, "the red box in the middle");
    ExpectColor(shot.At(20, 700), {26, 51, 153}, 2, "the background colour in a corner");
    // The swatch sits at (100, 100)-(400, 300) reference pixels: two thirds of that in the window.
    ExpectColor(shot.At(166, 133), {255, 128, 0}, 2, "the orange swatch");
    // The swatch's lower left corner falls at about (67, 67) in the window, so this point misses
    // it by some seven pixels.
    ExpectColor(shot.At(60, 60), {26, 51, 153}, 2, "just outside the swatch");
    // The label's rectangle holds white glyphs on the background, not a white block.
    int white = 0;
    int background = 0;
    for (int y = 540; y < 660; ++y) {
      for (int x = 810; x < 1190; ++x) {
        Rgb c = shot.At(x, y);
        // The high threshold counts the solid inside of letters and leaves out their blended
        // edges.
        if (c.r > 235 && c.g > 235 && c.b > 235) ++white;
        if (std::abs(c.r - 26) < 4 && std::abs(c.b - 153) < 4) ++background;
      }
    }
    // The scan covers 45600 pixels: more than 2280 must be white and more than 15200 must be
    // background. A missing label fails the first check and a filled rectangle the second.
    const int area = 120 * 380;
    EXPECT_GT(white, area / 20) << "no text where the label is";
    EXPECT_GT(background, area / 3) << "the label is a block, not letters";
    int strayWhite = 0;
    // This strip ends about 33 pixels under the label's lower edge, so white here means text drawn
    // too low.
    for (int y = 400; y < 500; ++y) {
      for (int x = 810; x < 1190; ++x) {
        Rgb c = shot.At(x, y);
        if (c.r > 235 && c.g > 235 && c.b > 235) ++strayWhite;
      }
    }
    EXPECT_EQ(strayWhite, 0) << "white below the label";

    // Twice the window's resolution, into a PNG file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("marksman_render_" + std::to_string(::getpid()) + ".png");
    // The process id in the file name keeps test processes running side by side from overwriting
    // each other's picture.
    ASSERT_TRUE(p.renderer->CaptureScreenshot(file, 2, error)) << error;
    int w = 0;
    int h = 0;
    int n = 0;
    // The last argument asks for four channels whatever the file holds, which is what Shot
    // expects; n receives the file's own count.
    unsigned char* png = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1440);
    // The pixels are copied out before stb's buffer is freed on the next line.
    std::vector<std::uint8_t> big(png, png + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(png);
    std::filesystem::remove(file);
    Shot twice(big, {w, h});
    // Window coordinates double at this scale, so the middle (640, 360) becomes (1280, 720).
    ExpectColor(twice.At(1280, 720), {255, 0, 0}, 2, "the red box, twice as big");
    ExpectColor(twice.At(333, 266), {255, 128, 0}, 2, "the swatch, twice as big");
    // A scale of 9 is just past the limit, and the message must name the accepted range.
    EXPECT_FALSE(p.renderer->CaptureScreenshot(file, 9, error));
    EXPECT_NE(error.find("1 to 8"), std::string::npos);
  }
}

// The same scene runs a full frame with a null window: the engine must still work, with no draw
// calls and a default screen size for layout.
TEST(RenderWindow, WithoutAWindowNothingIsDrawnAndScreenshotsSaySo) {
  Engine engine(EngineConfig{});
  engine.scenes().Register("Render", BuildScene);
  Presentation p = InstallRenderAndUi(engine, nullptr);
  engine.StartWithScene(0);
  engine.Frame();
  EXPECT_FALSE(p.renderer->HasWindow());
  EXPECT_EQ(p.renderer->stats().drawCalls, 0);
  EXPECT_EQ(p.renderer->ScreenSize(), kDefaultScreenSize);
  std::string error;
  // The refusal must come with a reason and must not leave a file behind, which the last check
  // confirms.
  EXPECT_FALSE(p.renderer->CaptureScreenshot("/tmp/marksman_never.png", 1, error));
  EXPECT_NE(error.find("need a window"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists("/tmp/marksman_never.png"));
}

}  // namespace
}  // namespace marksman::platform
