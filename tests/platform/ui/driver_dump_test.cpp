/*
 * Runs short text scripts against a headless UI and checks what the widgets and the driver's two
 * output streams show afterwards. Each test builds controls on the fixture's canvas, then loads a
 * script that steps in turn with engine frames, so input takes effect as frames pass. Listeners
 * count or record what was reached, while exit status and error text tell a failed command from
 * one that ran. One driver serves a whole test, so a pointer held by one script is still down when
 * the next begins.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/driver/script_driver.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_driver_commands.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

class UiDriver : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The driver is handed the engine and both streams, so it can only be built after the base
    // SetUp and is dropped before the base TearDown.
    driver_ = std::make_unique<ScriptDriver>(*engine_, out_, err_);
    RegisterUiDriverCommands(*driver_);
  }
  void TearDown() override {
    driver_.reset();
    UiTest::TearDown();
  }
  /// Runs a script to its end (at most `frames` frames); returns the exit status.
  int Run(const std::string& script, int frames = 2000) {
    // A script that fails to load gives 2, the same status the tests expect from a failing
    // command, so the tests also check the text in err_.
    if (!driver_->Load(script, "test")) return 2;
    for (int i = 0; i < frames; ++i) {
      // Advance comes before Frame, so no frame runs once the script has stopped. Reaching the
      // frame limit also ends the loop, with the script still unfinished.
      if (driver_->Advance() != ScriptDriver::Status::Running) break;
      engine_->Frame();
    }
    return driver_->exitCode();
  }
  // Parses the last line of out_, which must end in a newline. For "a\n{}\n", end is 4 and start
  // is 1, so the slice is "{}\n"; JSON parsing ignores the trailing newline. With a single line,
  // start is npos and the unsigned subtraction wraps to end + 1, which takes the whole line.
  nlohmann::json LastDump() {
    std::string text = out_.str();
    auto end = text.find_last_of('\n');
    auto start = text.find_last_of('\n', end - 1);
    return nlohmann::json::parse(text.substr(start == std::string::npos ? 0 : start + 1, end - start));
  }

  // Keeps growing across the scripts of one test, which is why LastDump looks only at the final
  // line.
  std::ostringstream out_;
  std::ostringstream err_;
  std::unique_ptr<ScriptDriver> driver_;
};

TEST_F(UiDriver, ClickAndPressReachTheirButtonsAsAFingerWould) {
  Button& play = CreateButton(*canvas_, "PlayButton", {.place = {Anchor::Center, {0, 200}, {300, 120}}, .label = "PLAY"});
  Button& exit = CreateButton(*canvas_, "ExitButton", {.place = {Anchor::Center, {0, -200}, {300, 120}}, .label = "EXIT"});
  std::vector<std::string> calls;
  play.onClick.AddListener("Play_Function", [&] { calls.push_back("Play_Function"); });
  exit.onClick.AddListener("Exit_Function", [&] { calls.push_back("Exit_Function"); });
  EXPECT_EQ(Run("click PlayButton\npress Exit_Function\n"), 0) << err_.str();
  EXPECT_EQ(calls, (std::vector<std::string>{"Play_Function", "Exit_Function"}));

  // A blocker over the button takes the press, as it would a finger's.
  Box(*canvas_, "ControlBlock", {0, 0}, {1920, 1080});
  calls.clear();
  // The status stays 0: a click that lands on a blocker is not a script error, so only the empty
  // list shows it missed.
  EXPECT_EQ(Run("click PlayButton\n"), 0) << err_.str();
  EXPECT_TRUE(calls.empty());
}

TEST_F(UiDriver, PressFindsTheFirstActiveInteractableButtonBoundToTheOperation) {
  Button& locked = CreateButton(*canvas_, "Level2", {.place = {Anchor::Center, {-200, 0}, {150, 150}}, .label = "2"});
  Button& open = CreateButton(*canvas_, "Level1", {.place = {Anchor::Center, {200, 0}, {150, 150}}, .label = "1"});
  int lockedClicks = 0;
  int openClicks = 0;
  locked.onClick.AddListener("StartLevel", [&] { ++lockedClicks; });
  open.onClick.AddListener("StartLevel", [&] { ++openClicks; });
  // The locked button was created first and has the same binding, so the press must skip it rather
  // than take the first match.
  locked.interactable = false;
  EXPECT_EQ(Run("press StartLevel\n"), 0) << err_.str();
  EXPECT_EQ(lockedClicks, 0);
  EXPECT_EQ(openClicks, 1);

  // With one button inactive and the other not interactable, no candidate is left and the press
  // fails.
  open.gameObject().SetActive(false);
  EXPECT_EQ(Run("press StartLevel\n"), 2);
  EXPECT_NE(err_.str().find("no active, interactable button is bound to \"StartLevel\""), std::string::npos);
}

TEST_F(UiDriver, UnknownNamesAndHeadlessScreenshotsFailClearly) {
  // The test creates none of these controls, so the bad distance and the unmatched pointer-up are
  // reported ahead of a missing name.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"click NoSuchButton\n", "no active button named \"NoSuchButton\""},
      {"pointer-down Nothing\n", "no active control named \"Nothing\""},
      {"pointer-up Fire\n", "without a pointer-down"},
      {"drag List 10 x 1\n", "not a distance"},
      {"screenshot /tmp/never.png\n", "screenshot needs a window"},
  };
  for (const Case& c : cases) {
    // Empties the stream so that a message from an earlier case cannot satisfy this one.
    err_.str("");
    EXPECT_EQ(Run(c.script), 2) << c.script;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
}

TEST_F(UiDriver, PointerDownHoldsTheFireControlUntilPointerUp) {
  Image& fire = Box(*canvas_, "FireButton", {1600, 100}, {200, 200});
  PointerEvents& events = fire.gameObject().AddComponent<PointerEvents>();
  int downs = 0;
  int ups = 0;
  events.onPointerDown.AddListener("PointerDown", [&] { ++downs; });
  events.onPointerUp.AddListener("PointerUp", [&] { ++ups; });
  ASSERT_TRUE(driver_->Load("pointer-down FireButton\nwait-frames 10\n", "test"));
  // Twenty turns leave room for the ten waited frames. The button must still be held afterwards,
  // as no pointer-up has run.
  for (int i = 0; i < 20 && driver_->Advance() == ScriptDriver::Status::Running; ++i) engine_->Frame();
  EXPECT_TRUE(events.held());
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(Run("pointer-up FireButton\nwait-frames 1\n"), 0) << err_.str();
  EXPECT_FALSE(events.held());
  EXPECT_EQ(ups, 1);
}

TEST_F(UiDriver, DragMovesASliderByReferencePixels) {
  Slider& s = CreateSlider(*canvas_, "Music", {.place = {Anchor::Center, {0, 0}, {600, 60}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.5f});
  // The track is 540 long (600 less the handle's width): 135 pixels to the right is a quarter.
  EXPECT_EQ(Run("drag Music 135 0 0.25\n"), 0) << err_.str();
  EXPECT_NEAR(s.value(), 0.75f, 0.01f);
  // From 0.75 the handle is 405 pixels from the left end, so 800 overshoots and the value stops
  // exactly at the minimum.
  EXPECT_EQ(Run("drag Music -800 0 0\n"), 0) << err_.str();
  EXPECT_EQ(s.value(), 0.0f);
}

TEST_F(UiDriver, TheDumpNamesActiveWidgetsAndTheirTexts) {
  GameObject& panel = CreatePanel(*canvas_, "Success_UI", {.place = {Anchor::Center, {0, 0}, {800, 600}}});
  CreateLabel(panel, "scoreText", {.place = {Anchor::Top, {0, -40}, {400, 60}}, .text = "40/40"});
  // Shares its name with the next label: the active list repeats the name, while the texts key the
  // second one as "LevlNO#2".
  CreateRichLabel(panel, "LevlNO", {.place = {Anchor::Top, {0, -120}, {400, 60}}, .text = "1\n<size=-20>Level</size>"});
  CreateLabel(panel, "LevlNO", {.place = {Anchor::Top, {0, -200}, {400, 60}}, .text = "second"});
  Text& hidden = CreateLabel(panel, "Hidden", {.place = {Anchor::Top, {0, -280}, {400, 60}}, .text = "not shown"});
  // Disabling the Text component leaves its object active, so "Hidden" stays in the active list
  // but has no entry in the texts.
  hidden.SetEnabled(false);
  GameObject& off = CreatePanel(*canvas_, "Fail_UI", {.place = {Anchor::Center, {0, 0}, {800, 600}}});
  CreateLabel(off, "FailText", {.place = {Anchor::Center, {0, 0}, {400, 60}}, .text = "FAILED"});
  off.SetActive(false);
  // Active but without a widget, so its name must not appear in the dump.
  GameObject& bare = CreateUiObject("NoWidget", *canvas_);
  (void)bare;
  CreateButton(panel, "Next", {.place = {Anchor::Bottom, {0, 40}, {300, 100}}, .label = "NEXT"});

  EXPECT_EQ(Run("dump\n"), 0) << err_.str();
  nlohmann::json d = LastDump();
  std::vector<std::string> active = d["active"];
  // Parents come before their children, in creation order. The final "Text" is the label object
  // inside the "Next" button.
  EXPECT_EQ(active, (std::vector<std::string>{"Success_UI", "scoreText", "LevlNO", "LevlNO", "Hidden", "Next", "Text"}));
  EXPECT_EQ(d["texts"]["scoreText"], "40/40");
  EXPECT_EQ(d["texts"]["LevlNO"], "1\n<size=-20>Level</size>");
  EXPECT_EQ(d["texts"]["LevlNO#2"], "second");
  EXPECT_EQ(d["texts"]["Text"], "NEXT");
  EXPECT_FALSE(d["texts"].contains("Hidden"));
  EXPECT_FALSE(d["texts"].contains("FailText"));
}

}  // namespace
}  // namespace marksman::platform::testing
