// A lost GL context, in the real program under a private Xvfb: level 1 paused
// (the world still, the HUD, the pause card, fonts and icons on screen) is
// photographed, the context is dropped and made again (`gpu-reset`), and the
// next frames, drawn from what the CPU side kept, must photograph the same.
// And SDL's own render-device-reset event makes the window a new context.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <SDL.h>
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

#include "platform/input/input_system.h"
#include "platform/render/window.h"
#include "support/engine_fixture.h"
#include "support/virtual_display.h"

namespace marksman::testing {
namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

Picture Load(const std::filesystem::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  stbi_image_free(data);
  return p;
}

// The share of colour channels that differ by more than `tolerance` (0..255).
double ShareDifferent(const Picture& a, const Picture& b, int tolerance) {
  std::size_t different = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) different += std::abs(a.rgb[i] - b.rgb[i]) > tolerance ? 1 : 0;
  return static_cast<double>(different) / static_cast<double>(a.rgb.size());
}

TEST(GpuReset, AfterTheContextIsLostTheNextFramesDrawTheSamePicture) {
  std::string error;
  auto display = VirtualDisplay::Start(1280, 720, error);
  if (!display) {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (apt install xvfb): no window to draw in";
    FAIL() << error;
  }
  TempDir dir;
  const auto before = dir.path() / "before.png";
  const auto after = dir.path() / "after.png";
  const std::string script = "wait-scene MainScene\nwait-real 1\nclick PlayButton\nwait 2\nclick PauseButton\nwait-real 1\n"
                             "screenshot " + before.string() + "\ngpu-reset\nwait-frames 3\nscreenshot " + after.string() +
                             "\nquit\n";
  ProcessResult r = RunMarksman({"--level", "0", "--save-dir", (dir.path() / "save").string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the GL context was made again"), std::string::npos) << r.err;
  const Picture a = Load(before);
  const Picture b = Load(after);
  ASSERT_EQ(a.width, 1280);
  ASSERT_EQ(b.width, a.width);
  ASSERT_EQ(b.height, a.height);
  EXPECT_LT(ShareDifferent(a, b, 8), 0.002) << "the picture changed after the context was made again";
  // The comparison can tell pictures apart: the paused level is not an empty frame.
  Picture black = a;
  std::fill(black.rgb.begin(), black.rgb.end(), 0);
  EXPECT_GT(ShareDifferent(a, black, 8), 0.5);

  // Without a window the command says why.
  ProcessResult headless = RunMarksman({"--headless", "--script", "-"}, "gpu-reset\n");
  EXPECT_EQ(headless.status, 2);
  EXPECT_NE(headless.err.find("gpu-reset needs a window"), std::string::npos) << headless.err;
}

TEST(GpuReset, SdlsRenderDeviceResetMakesTheWindowANewContext) {
  std::string error;
  auto display = VirtualDisplay::Start(640, 360, error);
  if (!display) {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (apt install xvfb): no window to draw in";
    FAIL() << error;
  }
  platform::Window window;
  platform::WindowDef def;
  def.width = 640;
  def.height = 360;
  def.vsync = false;
  ASSERT_TRUE(window.Open(def, error)) << error;
  const std::uint64_t first = window.contextId();
  SDL_Event e{};
  e.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&e);
  platform::InputSystem input;
  window.PollEvents(input);
  EXPECT_NE(window.contextId(), 0u);
  EXPECT_NE(window.contextId(), first) << "the context the renderer's objects were made in is gone";
}

}  // namespace
}  // namespace marksman::testing
