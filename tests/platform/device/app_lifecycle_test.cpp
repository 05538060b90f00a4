// Sent to the background and back: game time stops and comes back as the
// game left it, sounds pause and go on, held fingers are let go, listeners
// that keep the game on a pause screen hold time at 0; and the frame cap's
// setting and pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/frame_cap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/presentation.h"
#include "platform/ui/ui_driver_commands.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace marksman::platform {
namespace {

// Sends an engine to the background and back through the lifecycle object and checks what that
// does to game time, sounds and held fingers. The fixture installs audio and the lifecycle on a
// fresh engine; a listener standing in for a pause screen records the time scale it meets and may
// ask for time to stay stopped. The last tests need no engine: they check how a stored frame cap
// setting is read and at which moments the pacer lets frames begin, using times made up by the
// test.
AudioClipPtr LongTone() {
  std::vector<float> samples(80000, 0.25f);  // 10 s at 8 kHz
  return AudioClip::FromFloat("tone", samples, 1, 8000);
}

class AppLifecycleTest : public ::testing::Test {
 protected:
  AppLifecycleTest() : engine(EngineConfig{}), audio(InstallAudio(engine)), lifecycle(InstallAppLifecycle(engine)) {
    engine.Frame();
  }

  // Declared ahead of the two references because members are initialized in declaration order and
  // both are obtained by installing onto this engine.
  Engine engine;
  AudioSystem& audio;
  AppLifecycle& lifecycle;
};

struct PauseScreen : LifecycleListener {
  bool holds = true;
  std::vector<float> scaleSeenOnBackground;
  int foregrounds = 0;
  void OnAppBackground() override {
    // Read before the scale is changed below, so the record shows what the game was running at.
    scaleSeenOnBackground.push_back(Time::Scale());
    if (holds) Time::SetScale(0.0f);
  }
  bool OnAppForeground() override {
    ++foregrounds;
    // Returning true asks the lifecycle to leave time stopped; false lets it give back the earlier
    // scale.
    return holds;
  }
};

TEST_F(AppLifecycleTest, TimeStopsInTheBackgroundAndComesBackAsTheGameLeftIt) {
  // The 0 case is a game already paused: it must come back at 0, not be set running at 1.
  for (float before : {1.0f, 0.0f, 0.5f}) {
    SCOPED_TRACE(before);
    Time::SetScale(before);
    lifecycle.EnterBackground("test");
    EXPECT_TRUE(lifecycle.inBackground());
    EXPECT_FALSE(lifecycle.drawingAllowed());
    EXPECT_EQ(Time::Scale(), 0.0f);
    const double gameTime = engine.time().time;
    engine.Frames(30);
    EXPECT_DOUBLE_EQ(engine.time().time, gameTime) << "no game time passes while away";
    lifecycle.EnterForeground("test");
    EXPECT_TRUE(lifecycle.drawingAllowed());
    EXPECT_EQ(Time::Scale(), before) << "with no pause screen, the time scale the game had";
  }
}

TEST_F(AppLifecycleTest, RepeatedEventsCountOnceAndAForegroundWithoutABackgroundChangesNothing) {
  Time::SetScale(1.0f);
  lifecycle.EnterForeground("focus gained at start");
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_EQ(lifecycle.backgroundCount(), 0);

  PauseScreen screen;
  screen.holds = false;
  lifecycle.AddListener(screen);
  lifecycle.EnterBackground("will enter background");
  // Time is already stopped here. Were this event counted, 0 would be saved over the 1 from
  // before, and the return would leave the game frozen.
  lifecycle.EnterBackground("focus lost");  // SDL can send both
  EXPECT_EQ(lifecycle.backgroundCount(), 1);
  EXPECT_EQ(screen.scaleSeenOnBackground.size(), 1u);
  lifecycle.EnterForeground("did enter foreground");
  lifecycle.EnterForeground("focus gained");
  EXPECT_EQ(screen.foregrounds, 1);
  EXPECT_EQ(Time::Scale(), 1.0f) << "the second background did not take 0 as the scale to give back";
  // The screen is a local while the lifecycle belongs to the fixture and outlives it, so the
  // pointer must be taken back before the screen goes.
  lifecycle.RemoveListener(screen);
}

TEST_F(AppLifecycleTest, AListenerOnItsPauseScreenKeepsTimeStoppedOnReturn) {
  Time::SetScale(1.0f);
  PauseScreen screen;
  lifecycle.AddListener(screen);
  lifecycle.EnterBackground("test");
  ASSERT_EQ(screen.scaleSeenOnBackground.size(), 1u);
  EXPECT_EQ(screen.scaleSeenOnBackground[0], 1.0f) << "listeners see the game as it was";
  lifecycle.EnterForeground("test");
  EXPECT_EQ(Time::Scale(), 0.0f) << "the game waits on its pause screen, never straight into play";

  lifecycle.RemoveListener(screen);
  // The scale is still 0 from the pause screen, so it is set back to 1 before the second round
  // trip.
  Time::SetScale(1.0f);
  lifecycle.EnterBackground("test");
  lifecycle.EnterForeground("test");
  EXPECT_EQ(screen.foregrounds, 1) << "a removed listener hears nothing";
  EXPECT_EQ(Time::Scale(), 1.0f);
}

TEST_F(AppLifecycleTest, PlayingSoundsPauseAndGoOnButOnesTheGamePausedStayPaused) {
  AudioClipPtr tone = LongTone();
  AudioSource& music = engine.CreateObject("Music").AddComponent<AudioSource>();
  AudioSource& held = engine.CreateObject("Held").AddComponent<AudioSource>();
  for (AudioSource* s : {&music, &held}) {
    s->SetClip(tone);
    s->Play();
  }
  // Paused by the game before the trip to the background, so the lifecycle has to remember which
  // sounds it paused itself and not simply resume whatever is paused.
  held.Pause();
  engine.Frame();
  ASSERT_TRUE(music.IsPlaying());

  lifecycle.EnterBackground("test");
  EXPECT_TRUE(music.IsPaused());
  const float at = music.time();
  engine.Frames(30);
  EXPECT_FLOAT_EQ(music.time(), at) << "a paused sound does not run on";
  lifecycle.EnterForeground("test");
  EXPECT_FALSE(music.IsPaused());
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_TRUE(held.IsPaused()) << "the lifecycle resumes only what it paused";
}

TEST_F(AppLifecycleTest, AFingerHeldOnAControlIsLetGo) {
  InstallRenderAndUi(engine, nullptr);
  GameObject& canvas = CreateCanvas("Canvas");
  Image& pad = CreateImage(canvas, "Pad", {.place = {Anchor::Center, {0.0f, 0.0f}, {400.0f, 400.0f}}, .sprite = nullptr});
  auto& events = pad.gameObject().AddComponent<PointerEvents>();
  int ups = 0;
  events.onPointerUp.AddListener("count", [&ups] { ++ups; });
  UiSystem& ui = *engine.GetService<UiSystem>();
  engine.Frame();
  // The pad must have its place before its middle is worked out, since the press below is aimed at
  // that point.
  ui.Layout();
  const glm::vec2 middle = DriverVisiblePoint(ui, *pad.GetComponent<RectTransform>());
  ui.QueuePointer({PointerPhase::Down, 1, middle});
  // A queued press takes effect during a frame, so the pad is held only after this one.
  engine.Frame();
  ASSERT_TRUE(events.held());

  lifecycle.EnterBackground("test");
  engine.Frame();
  EXPECT_FALSE(events.held());
  EXPECT_EQ(ups, 1) << "the control lets go as for a lifted finger";
  EXPECT_FALSE(ui.PointerHeld(1));
}

TEST(FrameCap, TheSettingIsThirtyOrSixtyAndAnythingElseIsSixty) {
  struct Case {
    std::optional<std::int32_t> stored;
    int cap;
  };
  // 30 and 60 pass through; a missing, zero, negative or other value falls back to 60, even 45,
  // which lies between the two.
  for (const Case& c : {Case{std::nullopt, 60}, Case{30, 30}, Case{60, 60}, Case{45, 60}, Case{0, 60},
                        Case{-30, 60}, Case{120, 60}}) {
    // -999 merely labels the case with no stored value in a failure message; none of the cases
    // uses it as a setting.
    SCOPED_TRACE(c.stored ? *c.stored : -999);
    EXPECT_EQ(FrameCapFromSetting(c.stored), c.cap);
  }
}

TEST(FrameCap, ThePacerSpacesFramesOnTheBeatAndALateFrameStartsAFreshOne) {
  using namespace std::chrono;
  using Clock = FramePacer::Clock;
  FramePacer pacer;
  const Clock::time_point t0{};
  // Converting to clock ticks can drop a fraction, so computed times are compared within 0.01 ms,
  // while times the pacer hands straight back are compared exactly.
  const auto ms = [](double v) { return duration_cast<Clock::duration>(duration<double, std::milli>(v)); };
  const auto after = [&](Clock::time_point t) { return duration<double, std::milli>(t - t0).count(); };

  EXPECT_EQ(pacer.NextFrameAt(t0 + ms(5), 30), t0 + ms(5)) << "the first frame waits for nothing";
  // Quick frames: each next one begins a 30th of a second after the last began.
  EXPECT_NEAR(after(pacer.NextFrameAt(t0 + ms(10), 30)), 5 + 33.333, 0.01);
  // Counted from the planned start at 38.333 ms, not from the 45 ms at which it is asked: 38.333 +
  // 33.333 gives 71.667, so small delays do not add up.
  EXPECT_NEAR(after(pacer.NextFrameAt(t0 + ms(45), 30)), 5 + 66.667, 0.01);
  // A frame that took 60 ms: no wait, and no burst of short frames after it.
  EXPECT_NEAR(after(pacer.NextFrameAt(t0 + ms(131.667), 30)), 131.667, 0.01);
  // The late frame was due at 105 ms and began at 131.667, which becomes the new base: the next is
  // due at 165. Keeping the old beat would have put it at 138.333, a frame of under 7 ms.
  EXPECT_NEAR(after(pacer.NextFrameAt(t0 + ms(135), 30)), 131.667 + 33.333, 0.01);
  // At 60 the beat halves; no cap means no wait at all.
  EXPECT_EQ(pacer.NextFrameAt(t0 + ms(170), 60), t0 + ms(170)) << "a new cap starts a fresh beat";
  // The beat now runs from 170, where the cap changed, so at 60 the next frame begins at 186.667
  // ms.
  EXPECT_NEAR(after(pacer.NextFrameAt(t0 + ms(172), 60)), 170 + 16.667, 0.01);
  EXPECT_EQ(pacer.NextFrameAt(t0 + ms(180), 0), t0 + ms(180));
}

}  // namespace
}  // namespace marksman::platform
