// Every screen at the four phone shapes (4:3, 16:9, 19.5:9, 21:9) with a
// notch's safe area: each control a finger can reach lies inside the safe
// area, no part of it is under something else (the banner, another card) and
// no two overlap. The real program visits the screens through the driver and
// prints each one's layout.
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

// The menu, from the consent dialog of a fresh save to the level grid.
constexpr const char* kMenuScript = R"(wait-active AdConsentPanel
dump-layout consent
click AdConsentPrivacyButton
dump-layout privacy
click AdPrivacyBackButton
click AdConsentNonPersonalisedButton
wait-active MainPanel
wait 4
dump-layout main
click SettingButton
wait-real 0.5
dump-layout settings
click SettingOffButton
wait-real 0.5
click ShopButton
wait-real 0.5
dump-layout shop
click ShopOffButton
wait-real 0.5
click ExitButton
wait-real 0.5
dump-layout exit
click ExitNoButton
wait-real 0.5
click RemoveAdsButton
wait-real 0.5
dump-layout removeads
click NotRemoveAdsButton
wait-real 0.5
click PlayButton
wait-real 1
dump-layout unlockall
click NotUnlockAllButton
wait-real 0.5
dump-layout grid
)";

// Level 1: its intro, the HUD with the banner, the gun panel, the game's shop,
// pause, then every try into the sky for the failure screen.
std::string GameScript() {
  std::string s = R"(wait-scene MainScene
wait-real 1
wait 3
dump-layout intro
click PlayButton
wait 3
dump-layout hud
click GunButton
wait-real 0.5
dump-layout guns
store-set Total_Score int 0
click SniperLock0
wait-real 0.5
dump-layout gunshop
click ShopCloseButton
wait-real 0.5
click GunsPanelCloseButton
wait-real 0.5
click PauseButton
wait-real 0.5
dump-layout pause
click ResumeButton
wait-real 2
offline on
drag SwipeHandle 0 900 0.5
)";
  for (int i = 0; i < 6; ++i) s += "fire 0.3\nwait-real 1.2\n";
  return s + "wait-real 3\ndump-layout fail\n";
}

// Level 1 won, offline so that no interstitial comes first.
std::string WinScript() {
  std::string s = "wait-scene MainScene\nwait-real 1\nclick PlayButton\nwait 3\noffline on\n";
  for (int i = 0; i < 6; ++i) s += "aim-next\nfire 0.3\nwait-real 1.5\n";
  return s + "wait-real 3\ndump-layout success\n";
}

struct Box {
  double x0, y0, x1, y1;
};
Box ToBox(const nlohmann::json& r) { return {r[0], r[1], r[2], r[3]}; }
bool Overlap(const Box& a, const Box& b) {
  constexpr double kTouch = 0.5;  // window pixels: edges that meet do not overlap
  return a.x0 < b.x1 - kTouch && b.x0 < a.x1 - kTouch && a.y0 < b.y1 - kTouch && b.y0 < a.y1 - kTouch;
}

// Checks one screen; returns how many controls could be reached on it.
int CheckScreen(const nlohmann::json& layout) {
  const std::string screen = layout["label"];
  SCOPED_TRACE(screen);
  const Box safe = ToBox(layout["safe"]);
  std::vector<const nlohmann::json*> reachable;
  for (const auto& b : layout["buttons"]) {
    if (b["coveredBy"] == "") reachable.push_back(&b);  // under a modal's shade otherwise
  }
  for (const nlohmann::json* b : reachable) {
    const std::string name = (*b)["name"];
    const Box r = ToBox((*b)["rect"]);
    EXPECT_TRUE(r.x0 >= safe.x0 - 0.5 && r.y0 >= safe.y0 - 0.5 && r.x1 <= safe.x1 + 0.5 && r.y1 <= safe.y1 + 0.5)
        << name << " reaches out of the safe area: " << (*b)["rect"].dump() << " in " << layout["safe"].dump();
    EXPECT_EQ((*b)["cornerCoveredBy"], "") << name << " is partly under " << (*b)["cornerCoveredBy"];
    for (const nlohmann::json* o : reachable) {
      if (o <= b || (*o)["within"] == name || (*b)["within"] == (*o)["name"]) continue;
      EXPECT_FALSE(Overlap(r, ToBox((*o)["rect"]))) << name << " overlaps " << (*o)["name"];
    }
  }
  return static_cast<int>(reachable.size());
}

TEST(ScreenShapes, EveryControlOfEveryScreenIsInsideTheSafeAreaAndClearOfTheOthers) {
  TempDir dir;
  // The menu's interstitials would cover the panels they come with: off here.
  nlohmann::json sandbox;
  std::ifstream(std::string(MARKSMAN_SOURCE_DIR) + "/data/sandbox.json") >> sandbox;
  sandbox["firebase"]["remote"]["Menu_Ads"] = false;
  const auto sandboxFile = dir.path() / "sandbox.json";
  std::ofstream(sandboxFile) << sandbox.dump();

  const std::map<std::string, std::set<std::string>> expected = {
      {"menu", {"consent", "privacy", "main", "settings", "shop", "exit", "removeads", "unlockall", "grid"}},
      {"game", {"intro", "hud", "guns", "gunshop", "pause", "fail"}},
      {"win", {"success"}}};
  const std::map<std::string, std::string> scripts = {{"menu", kMenuScript}, {"game", GameScript()}, {"win", WinScript()}};
  // A notch on either side, as the phone may be turned, and the gesture bar.
  const std::string safeArea = "90,0,90,30";
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1024, 768}, {1280, 720}, {2400, 1080}, {2560, 1080}}) {
    for (const auto& [run, script] : scripts) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + run);
      const auto save = dir.path() / (run + std::to_string(w));
      std::vector<std::string> args = {"--headless", "--save-dir", save.string(), "--sandbox", sandboxFile.string(),
                                       "--window-width", std::to_string(w), "--window-height", std::to_string(h),
                                       "--safe-area", safeArea, "--script", "-"};
      if (run == "menu") {
        args.insert(args.end(), {"--ad-consent", "ask"});
      } else {
        args.insert(args.end(), {"--level", "0"});
      }
      ProcessResult r = RunMarksman(args, script + "quit\n");
      ASSERT_EQ(r.status, 0) << r.err;
      std::set<std::string> seen;
      for (const auto& line : r.lines()) {
        if (line.rfind("{\"layout\"", 0) != 0) continue;
        const auto layout = nlohmann::json::parse(line)["layout"];
        EXPECT_EQ(layout["screen"], nlohmann::json::array({w, h}));
        seen.insert(layout["label"]);
        EXPECT_GT(CheckScreen(layout), 0) << "nothing to press on " << layout["label"];
      }
      EXPECT_EQ(seen, expected.at(run));
    }
  }
}

TEST(ScreenShapes, TheSafeAreaMovesTheControlsAndBadShapesAreRefused) {
  // A notch set while playing: the HUD's corner buttons move clear of it.
  ProcessResult r = RunMarksman({"--headless", "--level", "0", "--script", "-"},
                                "wait-real 1\nclick PlayButton\nwait 1\ndump-layout plain\nsafe-area 300,60,200,0\nwait-frames 2\n"
                                "dump-layout notch\nsafe-area 9,9\nquit\n");
  EXPECT_EQ(r.status, 2) << "a safe area of two numbers ends the run";
  EXPECT_NE(r.err.find("safe-area takes four pixel counts L,T,R,B, not \"9,9\""), std::string::npos) << r.err;
  std::map<std::string, nlohmann::json> buttons;
  for (const auto& line : r.lines()) {
    if (line.rfind("{\"layout\"", 0) != 0) continue;
    const auto layout = nlohmann::json::parse(line)["layout"];
    for (const auto& b : layout["buttons"]) buttons[std::string(layout["label"]) + ":" + std::string(b["name"])] = b["rect"];
  }
  ASSERT_TRUE(buttons.count("plain:GunButton") && buttons.count("notch:GunButton") && buttons.count("notch:PauseButton"));
  EXPECT_LT(buttons["plain:GunButton"][0], 300.0);
  EXPECT_GE(buttons["notch:GunButton"][0], 300.0);
  EXPECT_LE(buttons["notch:PauseButton"][2], 1280.0 - 200.0);
  EXPECT_LE(buttons["notch:PauseButton"][3], 720.0 - 60.0);

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case bad[] = {
      {{"--safe-area", "10,20,30"}, "not four pixel counts L,T,R,B: \"10,20,30\""},
      {{"--safe-area", "10,-1,0,0"}, "not four pixel counts"},
      {{"--safe-area", "a,b,c,d"}, "not four pixel counts"},
      {{"--window-width", "720", "--window-height", "1280"}, "the game plays in landscape"},
  };
  for (const Case& c : bad) {
    std::vector<std::string> args = {"--headless", "--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult b = RunMarksman(args);
    EXPECT_EQ(b.status, 2) << c.says;
    EXPECT_NE((b.out + b.err).find(c.says), std::string::npos) << b.out << b.err;
  }
}

}  // namespace
}  // namespace marksman::testing
