// What the dump shows of sound, sliders, images and the weapon inventory, read
// from one scripted run of the real program: the menu's settings, a click,
// the level grid's marker, then level 1 with a bought rifle.
#include <cmath>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

TEST(DumpSections, AudioSlidersImagesAndTheInventorySlotFollowTheGame) {
  TempDir save;
  // The run prints four dumps, read below by index: 0 with the settings open, 1 just after they
  // close, 2 on the level grid, 3 in MainScene after the purchase. Adding or moving a dump command
  // shifts those indexes.
  const std::string script = R"(store-set Music float 0.6
store-set Sound float 0.4
wait-active MainPanel timeout=5
press Setting_Function
wait-frames 2
dump
press Setting_off_Function
wait-frames 1
dump
press Play_Function
press Not_UnlockALll_Function
wait-frames 2
dump
click Level1
wait-scene MainScene timeout=10
click PlayButton
store-set Total_Score int 20
wait 0.5
click GunButton
click SniperLock0
wait 1.5
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  // Stops here on a short run, since the indexing up to dumps[3] would otherwise read past the
  // end.
  ASSERT_EQ(dumps.size(), 4u) << r.out;

  const auto& settings = dumps[0];
  // The value is stored as a float, and 0.6f widened to double is not exactly 0.6, hence the
  // tolerance.
  EXPECT_NEAR(settings["sliders"]["Music"].get<double>(), 0.6, 1e-6) << settings["sliders"];
  EXPECT_NEAR(settings["sliders"]["Sound"].get<double>(), 0.4, 1e-6) << settings["sliders"];
  ASSERT_TRUE(settings.contains("audio")) << settings;
  EXPECT_EQ(settings["audio"]["musicPlaying"], true) << "music plays in the menu";
  EXPECT_NEAR(settings["audio"]["listenerVolume"].get<double>(), 1.0, 1e-6);
  bool musicAtSaved = false;
  for (const auto& s : settings["audio"]["sources"]) {
    // Sources are matched by volume, not by name. Music at 0.6 and Sound at 0.4 differ so that one
    // setting cannot pass for the other.
    if (s["playing"] == true && std::abs(s["volume"].get<double>() - 0.6) < 1e-6) musicAtSaved = true;
  }
  EXPECT_TRUE(musicAtSaved) << "a source plays at the saved music volume: " << settings["audio"]["sources"];

  EXPECT_NEAR(dumps[1]["audio"]["clickVolumeScale"].get<double>(), 0.4, 1e-6)
      << "the click plays scaled by the saved sound volume";

  const auto& grid = dumps[2];
  EXPECT_EQ(grid["images"]["Current"], true) << "level 1 carries the marker";
  EXPECT_EQ(grid["images"]["Current#2"], false) << "locked level 2 does not";

  const auto& game = dumps[3];
  EXPECT_EQ(game["scene"], "MainScene");
  EXPECT_EQ(game["audio"]["musicPlaying"], false) << "the menu's music is off in the game scene";
  // The script stores a Total_Score of 20 before clicking SniperLock0; the inventory's slot and
  // the slot in use must then agree.
  EXPECT_EQ(game["guns"]["inventorySlot"], 4) << "the bought rifle is the inventory's slot";
  EXPECT_EQ(game["guns"]["slot"], 4);
}

}  // namespace
}  // namespace marksman::testing
