// The lifecycle in a real window under a private Xvfb: SDL's app events and
// the window's focus send the game away and bring it back, and no frame is
// drawn while it is away. Skipped, saying why, where Xvfb is missing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/engine.h"
#include "platform/device/app_lifecycle.h"
#include "platform/render/overlay.h"
#include "platform/render/renderer.h"
#include "support/virtual_display.h"
#include "platform/render/window.h"
#include "platform/ui/presentation.h"

namespace marksman::platform {
namespace {

// Counts the frames the renderer draws: it builds the overlay just before its GL calls.
struct DrawCounter : OverlaySource {
  int frames = 0;
  void BuildOverlay(OverlayDrawList& /*out*/, glm::ivec2 /*pixelSize*/) override { ++frames; }
};

void Push(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
  SDL_PushEvent(&e);
}

TEST(LifecycleWindow, AppEventsAndFocusSendTheGameAwayAndNothingIsDrawnUntilItIsBack) {
  std::string error;
  auto display = testing::VirtualDisplay::Start(640, 360, error);
  if (!display) {
    if (!testing::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (apt install xvfb): no window to draw in";
    FAIL() << error;
  }
  Window window;
  WindowDef def;
  def.width = 640;
  def.height = 360;
  def.vsync = false;
  ASSERT_TRUE(window.Open(def, error)) << error;
  {
    Engine engine(EngineConfig{});
    AppLifecycle& lifecycle = InstallAppLifecycle(engine);
    Presentation p = InstallRenderAndUi(engine, &window);
    DrawCounter counter;
    p.renderer->SetOverlay(&counter);
    window.SetLifecycle(&lifecycle, true);
    engine.scenes().Register("Empty", [](Scene&) {});
    engine.StartWithScene(0);
    auto frame = [&] {
      window.PollEvents(engine.input());
      engine.Frame();
    };
    frame();
    ASSERT_EQ(counter.frames, 1);

    struct Case {
      const char* what;
      Uint32 away;
      Uint8 awayWindow;
      Uint32 back;
      Uint8 backWindow;
    };
    for (const Case& c : {Case{"app events", SDL_APP_WILLENTERBACKGROUND, 0, SDL_APP_DIDENTERFOREGROUND, 0},
                          Case{"focus", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT,
                               SDL_WINDOWEVENT_FOCUS_GAINED}}) {
      SCOPED_TRACE(c.what);
      Push(c.away, c.awayWindow);
      frame();
      EXPECT_TRUE(lifecycle.inBackground());
      const int drawn = counter.frames;
      for (int i = 0; i < 5; ++i) frame();
      EXPECT_EQ(counter.frames, drawn) << "no frame is drawn while away";
      std::vector<std::uint8_t> rgba;
      glm::ivec2 size;
      EXPECT_FALSE(p.renderer->CapturePixels(1, rgba, size, error));
      EXPECT_NE(error.find("in the background"), std::string::npos) << error;

      Push(c.back, c.backWindow);
      frame();
      EXPECT_FALSE(lifecycle.inBackground());
      EXPECT_EQ(counter.frames, drawn + 1) << "drawing goes on with the first frame back";
    }

    // A scripted run decides itself when the game goes away: focus is not followed.
    window.SetLifecycle(&lifecycle, false);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_FALSE(lifecycle.inBackground());
    p.renderer->SetOverlay(nullptr);
  }
}

}  // namespace
}  // namespace marksman::platform
