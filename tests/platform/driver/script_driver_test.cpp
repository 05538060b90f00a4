// The scripted driver, from inside and as the game's command line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "platform/driver/script_driver.h"
#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

using marksman::testing::RunMarksman;
using marksman::testing::TempDir;
using nlohmann::json;

// Four source lines give two commands. A command keeps its 1-based place in the source, so the
// click after the comment line is number 2. The timeout is taken out of the arguments into its own
// field, and quotes join words into one argument. An open quote or a negative timeout makes the
// whole parse fail.
TEST(ScriptParseTest, QuotesCommentsAndTimeouts) {
  std::string error;
  auto lines = ScriptDriver::Parse("# set up\nclick \"Play Button\"  # go\n\nwait-scene MainScene timeout=5\n", error);
  ASSERT_TRUE(lines) << error;
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].args, (std::vector<std::string>{"click", "Play Button"}));
  EXPECT_EQ((*lines)[0].number, 2);
  EXPECT_EQ((*lines)[1].args, (std::vector<std::string>{"wait-scene", "MainScene"}));
  EXPECT_EQ((*lines)[1].timeout, 5.0);
  EXPECT_FALSE(ScriptDriver::Parse("click \"unclosed\n", error));
  EXPECT_FALSE(ScriptDriver::Parse("wait 1 timeout=-3\n", error));
}

class DriverTest : public marksman::testing::EngineTest {
 protected:
  // The scene has to be registered before index 0 can start, and both happen before a driver is
  // built. Every script here therefore begins in MainMenu with the object "menu" present.
  void SetUp() override {
    engine.scenes().Register("MainMenu", [](Scene& s) { s.CreateObject("menu"); });
    engine.StartWithScene(0);
  }
  // Runs the script to its end; returns the number of frames it stepped.
  int Run(ScriptDriver& d, int maxFrames = 100000) {
    int frames = 0;
    // Advance comes before the frame: it carries out commands until one needs time to pass, and
    // only then is a frame stepped. A script without waits ends with a count of 0. The limit keeps
    // a wait that never ends from hanging the test.
    while (d.Advance() == ScriptDriver::Status::Running && frames < maxFrames) {
      engine.Frame();
      ++frames;
    }
    return frames;
  }
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(DriverTest, WaitsStepTheRightNumberOfFrames) {
  ScriptDriver d(engine, out, err);
  ASSERT_TRUE(d.Load("wait 0.5\nwait-frames 10\nwait-real 0.25\n", "t"));
  // At 60 frames a second, half a second is 30 frames and a quarter is 15. The total must be
  // exact, so moving from one wait to the next costs no extra frame.
  EXPECT_EQ(Run(d), 30 + 10 + 15);
  EXPECT_EQ(d.status(), ScriptDriver::Status::Finished);
  EXPECT_EQ(d.exitCode(), 0);
}

TEST_F(DriverTest, WaitAtTimeScaleZeroTimesOut) {
  Time::SetScale(0.0f);
  ScriptDriver d(engine, out, err);
  ASSERT_TRUE(d.Load("wait-real 1\nwait 1 timeout=2\ndump\n", "t"));
  int frames = Run(d);
  EXPECT_EQ(d.status(), ScriptDriver::Status::Failed);
  EXPECT_EQ(d.exitCode(), 2);
  // The real-time wait still ends after 60 frames at scale 0. The game-time wait can't progress,
  // so its timeout, counted in real time, ends it after 2 seconds or 120 frames. The failure also
  // stops the script, which is why the dump on the next line prints nothing.
  EXPECT_EQ(frames, 60 + 120);
  EXPECT_NE(err.str().find("t:2: timed out"), std::string::npos) << err.str();
  EXPECT_TRUE(out.str().empty());
}

TEST_F(DriverTest, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  for (const Case& c : {Case{"wait 1\nfly away\n", "t:2: unknown command \"fly\""},
                        Case{"wait\n", "t:1: missing argument"},
                        Case{"store-set Level text 3\n", "t:1: type must be int or float"},
                        Case{"store-set Level int 2.5\n", "t:1: not a 32-bit integer"},
                        Case{"set-clock yesterday\n", "t:1: not a date and time"},
                        Case{"wait-scene Nowhere\n", "t:1: no scene named"},
                        Case{"offline maybe\n", "t:1: offline takes on or off"}}) {
    std::ostringstream e;
    ScriptDriver d(engine, out, e);
    ASSERT_TRUE(d.Load(c.script, "t"));
    Run(d);
    EXPECT_EQ(d.exitCode(), 2) << c.script;
    EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
  }
}

TEST_F(DriverTest, KeysAxesStoreClockAndNetwork) {
  ScriptDriver d(engine, out, err);
  // No command here needs a whole second to pass: "menu" is already active when it is waited for.
  // The dump can therefore expect the clock exactly as it was set.
  ASSERT_TRUE(d.Load("key-down F\naxis \"Mouse X\" 0.5\nstore-set Music float 0.25\nstore-set Level int 3\n"
                     "set-clock 2026-12-22T10:00:00\noffline on\nwait-active menu\ndump\n",
                     "t"));
  Run(d);
  ASSERT_EQ(d.exitCode(), 0) << err.str();
  // The script pressed "F" and the query asks for "f", so key names must match whatever their
  // case.
  EXPECT_TRUE(Input().GetKey("f"));
  EXPECT_FLOAT_EQ(Input().GetAxis("Mouse X"), 0.5f);
  json dump = json::parse(out.str());
  EXPECT_EQ(dump["store"]["Level"], 3);
  EXPECT_FLOAT_EQ(dump["store"]["Music"].get<float>(), 0.25f);
  EXPECT_EQ(dump["scene"], "MainMenu");
  EXPECT_EQ(dump["online"], false);
  EXPECT_EQ(dump["clock"], "2026-12-22T10:00:00");
  for (const char* key : {"frame", "time", "realTime", "timeScale", "active", "texts", "log", "analytics"}) {
    EXPECT_TRUE(dump.contains(key)) << key;
  }
}

TEST_F(DriverTest, KeyPressLastsOneFrame) {
  ScriptDriver d(engine, out, err);
  ASSERT_TRUE(d.Load("key-press C\n", "t"));
  // The press makes Advance hand back one frame before the script can end. After that frame the
  // down edge is already over, and the next Advance lets go of the key, so nothing stays held when
  // the script finishes.
  ASSERT_EQ(d.Advance(), ScriptDriver::Status::Running);
  engine.Frame();
  EXPECT_FALSE(Input().GetKeyDown("C")) << "the press belongs to the frame just stepped";
  EXPECT_EQ(d.Advance(), ScriptDriver::Status::Finished);
  EXPECT_FALSE(Input().GetKey("C"));
}

// The game itself, run as a player's tools run it.
TEST(DriverBlackBoxTest, HeadlessScriptPrintsOneJsonLinePerDump) {
  TempDir save;
  // The script name "-" reads the script from standard input, which is the second argument here.
  // The save directory is a temporary one, so the run starts without stored progress.
  auto r = RunMarksman({"--headless", "--save-dir", save.path().string(), "--now", "2026-12-22T08:00:00", "--script", "-"},
                       "store-set Total_Score int 140\nwait 1\ndump\nwait-real 0.5\ndump\nquit\nwait 100\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  json first = json::parse(lines[0]);
  json second = json::parse(lines[1]);
  EXPECT_EQ(first["scene"], "MainMenu");
  EXPECT_EQ(first["store"]["Total_Score"], 140);
  EXPECT_NEAR(first["time"].get<double>(), 1.0, 1e-6);
  EXPECT_NEAR(second["realTime"].get<double>(), 1.5, 1e-6);
  // One second is 60 frames and the half second adds 30, giving frame 90 and 1.5 seconds. The
  // clock shows whole seconds, so 08:00:00 plus 1.5 reads 08:00:01. The quit ends the run before
  // the 100-second wait, with status 0.
  EXPECT_EQ(second["frame"].get<int>(), 90);
  EXPECT_EQ(second["clock"], "2026-12-22T08:00:01");

  // Progress is on disk for the next run.
  auto again = RunMarksman({"--headless", "--save-dir", save.path().string(), "--script", "-"}, "dump\n");
  // This run sets nothing in the store, so the 140 can only come from what the first run left in
  // the shared directory.
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(json::parse(again.lines().at(0))["store"]["Total_Score"], 140);
}

TEST(DriverBlackBoxTest, BadCommandLinesAndScriptsExitWithStatusTwo) {
  TempDir save;
  std::string dir = save.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string script;
    std::string expected;
  };
  for (const Case& c : {Case{{"--headless", "--no-such-option"}, "", "marksman: "},
                        Case{{"--headless", "--frames", "-3"}, "", "--frames"},
                        Case{{"--headless", "--now", "someday"}, "", "not a date and time"},
                        Case{{"--headless", "--platform", "Amiga"}, "", "unknown platform"},
                        Case{{"--headless", "--save-dir", dir, "--script", "-"}, "wait 1\njump\n", "-:2: unknown command"},
                        Case{{"--headless", "--save-dir", dir, "--script", dir + "/missing.txt"}, "", "cannot read script"}}) {
    auto r = RunMarksman(c.args, c.script);
    EXPECT_EQ(r.status, 2) << c.expected << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

TEST(DriverBlackBoxTest, FramesOptionAndHelp) {
  TempDir save;
  auto r = RunMarksman({"--headless", "--save-dir", save.path().string(), "--frames", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto help = RunMarksman({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace marksman::platform
