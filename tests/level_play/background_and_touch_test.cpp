// The game as a phone treats it, through the real program: sent to the
// background during play, with the scope raised, during a level load and over
// a result screen; and a level played with two fingers, one on the fire
// control while the other turns the view.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

// Runs the program once on a save folder of its own and returns its dumps. A wrong number of dumps
// is reported, and the list is then cut or padded to `dumps`, so callers can index it up to that
// length.
std::vector<nlohmann::json> Play(const std::vector<std::string>& options, const std::string& script,
                                 std::size_t dumps) {
  TempDir save;
  std::vector<std::string> args = {"--headless", "--save-dir", save.path().string(), "--script", "-"};
  args.insert(args.end(), options.begin(), options.end());
  ProcessResult r = RunMarksman(args, script);
  // EXPECT and not ASSERT: GoogleTest's fatal checks return without a value and so cannot stand in
  // a function that returns one.
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> out = Dumps(r);
  EXPECT_EQ(out.size(), dumps) << r.err;
  out.resize(dumps);
  return out;
}

TEST(Background, DuringPlayTheGamePausesAndComesBackOnItsPauseScreenWithTheRaisedScopeLoweredUnfired) {
  // The finger stays down across the trip to the background and lifts after the return, before
  // Resume_Function is pressed. The wait while away is in real time because the game's time stands
  // still then.
  const std::string script = R"(wait-scene MainScene
click PlayButton
wait 0.5
aim-next
finger-down 1 FireButton
wait-real 0.4
dump
app background
wait-real 1
dump
app foreground
wait-frames 3
dump
finger-up 1
press Resume_Function
wait-frames 2
aim-next
fire 0.3
wait-frames 2
dump
quit
)";
  auto d = Play({"--level", "0", "--offline"}, script, 4);
  ASSERT_EQ(d[0]["shot"]["fireReady"], true) << "the scope was up when the call came";
  const int tries = d[0]["shot"]["BULLETSLeft"];

  const auto& away = d[1];
  EXPECT_EQ(away["app"]["background"], true);
  EXPECT_EQ(away["timeScale"], 0);
  EXPECT_TRUE(Has(away["active"], "Pause_UI"));
  EXPECT_EQ(away["shot"]["BULLETSLeft"], tries) << "the finger taken away fired nothing";
  EXPECT_EQ(away["shot"]["fireReady"], false);
  EXPECT_EQ(away["shot"]["zoomed"], false);

  const auto& back = d[2];
  EXPECT_EQ(back["app"]["background"], false);
  EXPECT_EQ(back["timeScale"], 0) << "never straight back into play";
  EXPECT_TRUE(Has(back["active"], "Pause_UI"));

  const auto& resumed = d[3];
  EXPECT_EQ(resumed["timeScale"], 1);
  EXPECT_FALSE(Has(resumed["active"], "Pause_UI"));
  // One try fewer than in the first dump covers the whole script: the late finger-up cost nothing,
  // and `fire 0.3` after the resume cost one.
  EXPECT_EQ(resumed["shot"]["BULLETSLeft"], tries - 1) << "the controls work again after resume";
}

TEST(Background, ALevelThatFinishesLoadingWhileAwayOpensOnThePauseScreen) {
  // No level is named on the command line, so the load goes through the menu and its loading
  // panel. Five frames after the click it is still under way, which the first dump confirms; the
  // four real seconds away give it time to go on.
  const std::string script = R"(wait-active MainPanel timeout=5
wait-real 1
press Play_Function
press Not_UnlockALll_Function
wait-frames 2
click Level1
wait-frames 5
app background
dump
wait-real 4
app foreground
wait-scene MainScene timeout=10
wait-frames 3
dump
quit
)";
  auto d = Play({"--offline"}, script, 2);
  EXPECT_EQ(d[0]["scene"], "MainMenu");
  EXPECT_TRUE(Has(d[0]["active"], "LoadingPanel")) << "sent away in the middle of the load";
  EXPECT_EQ(d[1]["scene"], "MainScene");
  EXPECT_TRUE(Has(d[1]["active"], "Pause_UI"));
  EXPECT_EQ(d[1]["timeScale"], 0);
}

// Per shot: aim, finger 1 holds fire, finger 2 drags on the look pad and
// lifts, the aim is put right again, finger 1 slides off the fire control and
// leaves the screen. Three shots win level 1; then the app is sent away over
// the success screen.
TEST(Touch, TwoFingersPlayALevelOneHoldingFireWhileTheOtherTurnsTheView) {
  std::string script = "wait-scene MainScene\nclick PlayButton\nwait 0.5\n";
  // Each pass writes three dumps: after the drag with both fingers down, after the look finger
  // lifts, and after the shot. With the one over the success screen that makes 3 x 3 + 1 = 10.
  for (int shot = 0; shot < 3; ++shot) {
    script += R"(aim-next
finger-down 1 FireButton
wait-real 0.1
finger-down 2 SwipeHandle
finger-move 2 120 0 0.2
dump
aim-next
finger-up 2
wait-real 0.2
dump
finger-move 1 -400 0 0.1
finger-up 1
wait-real 0.2
dump
wait-real 1.5
)";
  }
  script += R"(wait-active Success_UI timeout=20
app background
app foreground
wait-frames 2
dump
quit
)";
  auto d = Play({"--level", "0", "--offline"}, script, 10);
  // The level starts with six tries, so the shots take them from 6 to 5, 5 to 4 and 4 to 3, while
  // the targets left go 2, 1, 0.
  int tries = 6;
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    const auto& dragging = d[static_cast<std::size_t>(shot * 3)]["shot"];
    const auto& lifted = d[static_cast<std::size_t>(shot * 3 + 1)]["shot"];
    const auto& fired = d[static_cast<std::size_t>(shot * 3 + 2)]["shot"];
    EXPECT_EQ(dragging["fireReady"], true) << "the look finger does not take the fire press";
    // The drag shows as a difference in yaw because aim-next ran between the two dumps and brought
    // the view back to the target.
    EXPECT_GT(std::abs(dragging["yaw"].get<double>() - lifted["yaw"].get<double>()), 0.5)
        << "the drag turned the view while fire was held";
    EXPECT_EQ(lifted["fireReady"], true) << "lifting the look finger leaves fire held";
    EXPECT_EQ(lifted["BULLETSLeft"], tries);
    EXPECT_EQ(fired["BULLETSLeft"], tries - 1) << "the fire finger leaving the screen, off the control, fires";
    EXPECT_EQ(fired["targetsLeft"], 2 - shot);
    --tries;
  }
  const auto& won = d[9];
  EXPECT_TRUE(Has(won["active"], "Success_UI"));
  EXPECT_FALSE(Has(won["active"], "Pause_UI")) << "no pause screen over a result: its resume would start time";
  EXPECT_EQ(won["timeScale"], 0);
}

TEST(Touch, WithTwoFingersOnTheFireControlLiftingOneFiresNothingAndTheLastOneFires) {
  // Finger 3 went down last and lifts first, so the control is then held by the finger that
  // pressed it first.
  const std::string script = R"(wait-scene MainScene
click PlayButton
wait 0.5
aim-next
finger-down 1 FireButton
finger-down 3 FireButton
wait-real 0.3
finger-up 3
wait-frames 2
dump
finger-up 1
wait-frames 2
dump
quit
)";
  auto d = Play({"--level", "0", "--offline"}, script, 2);
  EXPECT_EQ(d[0]["shot"]["fireReady"], true) << "one finger still holds the control";
  EXPECT_EQ(d[0]["shot"]["BULLETSLeft"], 6);
  EXPECT_EQ(d[1]["shot"]["BULLETSLeft"], 5);
}

TEST(Touch, TheSensitivitySettingScalesTheTurnOfADragAndABadValueIsClampedAndLogged) {
  struct Case {
    std::string setting;  // store-set line, or empty for none
    double factor;        // against no setting
  };
  // The last two entries show the limits: 9 acts as 4 and 0.01 as 0.25. The entry without a
  // setting must come first, since it measures the turn that the others are compared with.
  const std::vector<Case> cases = {{"", 1.0}, {"store-set Sensitivity float 2", 2.0},
                                   {"store-set Sensitivity float 0.25", 0.25}, {"store-set Sensitivity float 9", 4.0},
                                   {"store-set Sensitivity float 0.01", 0.25}};
  double base = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // A new folder in each case keeps the setting stored by one run out of the next.
    TempDir save;
    const std::string script = c.setting + "\nwait-scene MainScene\nclick PlayButton\nwait 0.5\ndump\n" +
                               "finger-down 2 SwipeHandle\nfinger-move 2 30 0 0.2\nfinger-up 2\nwait-frames 2\ndump\nquit\n";
    ProcessResult r = RunMarksman(
        {"--headless", "--level", "0", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = Dumps(r);
    ASSERT_EQ(d.size(), 2u);
    const double turn = d[1]["shot"]["yaw"].get<double>() - d[0]["shot"]["yaw"].get<double>();
    if (c.setting.empty()) {
      ASSERT_GT(turn, 1.0) << "a drag to the right turns the view right";
      base = turn;
      continue;
    }
    // The tolerance is 2% of the unscaled turn: had that been 5 degrees, a factor of 2 would have
    // to give 10 within 0.1.
    EXPECT_NEAR(turn, base * c.factor, base * 0.02);
    // The factor alone cannot mark the clamped cases, as 0.25 is also a valid setting, so the low
    // one is found by its text.
    const bool outOfRange = c.factor == 4.0 || c.setting.find("0.01") != std::string::npos;
    EXPECT_EQ(r.err.find("\"Sensitivity\" is") != std::string::npos, outOfRange) << r.err;
  }
}

TEST(Touch, BadFingerAndAppLinesNameTheProblemAndEndTheRun) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Messages are matched as parts of the error output, so a shortened one is enough. In the
  // entries of two lines the first has to succeed, as the second is the one that must be refused.
  const std::vector<Case> cases = {
      {"finger-down 11 FireButton", "not a finger number (1 to 10): \"11\""},
      {"finger-down 0 FireButton", "not a finger number"},
      {"finger-down 1 NoSuchControl", "no active control named \"NoSuchControl\""},
      {"finger-move 2 10 0 0.1", "finger-move 2 without a finger-down"},
      {"finger-up 4", "finger-up 4 without a finger-down"},
      {"finger-down 1 FireButton\nfinger-down 1 FireButton", "finger 1 is down already"},
      {"finger-down 1 FireButton\nfinger-move 1 10 x 0.1", "not a distance in reference pixels: \"x\""},
      {"app sideways", "app takes background or foreground, not \"sideways\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir save;
    ProcessResult r = RunMarksman(
        {"--headless", "--level", "0", "--offline", "--save-dir", save.path().string(), "--script", "-"},
        "wait-scene MainScene\n" + c.line + "\nquit\n");
    // The bad line is followed by quit, which would end a good run with status 0, so status 2
    // shows that the run stopped at the bad line.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace marksman::testing
