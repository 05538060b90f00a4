// The note that progress cannot be saved, in the menu: told once when the
// store starts holding what the player earns (here a lock held by another
// program, which keeps the file from writes even for root), gone after a
// while and not told again in the next scene, and "PROGRESS SAVED" once the
// held values reach the file; the dump's "save" entry says the same.
#include "menu_world.h"
#include "menus/save_status_notice.h"
#include "support/engine_fixture.h"
#include "support/other_program_lock.h"

namespace marksman::testing {
namespace {

using platform::KeyValueStore;

const std::string kLockedNote = std::string(SaveStatusNotice::kCannotSave) + "\nANOTHER APP IS USING THE SAVE FILE";

TEST(SaveStatusNotice, TheMenuTellsOnceThatProgressCannotBeSavedAndThenThatItWas) {
  TempDir save;
  MenuWorldDef def;
  def.saveDir = save.path();
  MenuWorld w(def);
  w.RunUntilMainScreen();
  EXPECT_FALSE(w.Active(SaveStatusNotice::kObjectName)) << "saving works: nothing to tell";

  OtherProgramLock lock(save.path() / "progress.db");
  ASSERT_TRUE(lock.ok());
  w.store().SetInt("Total_Score", 640);
  w.store().Flush();
  ASSERT_EQ(w.store().saveState(), KeyValueStore::SaveState::Held);
  w.Frames(1);
  ASSERT_TRUE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(w.TextOf("SaveStatusText"), kLockedNote);
  EXPECT_TRUE(w.Active("MainPanel")) << "a note, not a screen: the menu stays usable";

  // Once: it goes after a while and later sets that are held do not bring it back.
  w.Run(6.5);
  EXPECT_FALSE(w.Active(SaveStatusNotice::kObjectName));
  w.store().SetInt("Total_Score", 700);
  w.Frames(2);
  EXPECT_FALSE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(SaveStatusNotice::Shown(), "");

  lock.Release();
  w.store().RetryNow();
  w.Frames(1);
  ASSERT_TRUE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(w.TextOf("SaveStatusText"), SaveStatusNotice::kSaved);
  EXPECT_EQ(SavedIntOnDisk(save.path() / "progress.db", "Total_Score"), 700);
  w.Run(3.0);
  EXPECT_FALSE(w.Active(SaveStatusNotice::kObjectName));
}

TEST(SaveStatusNotice, TheDumpShowsItAndTheNextSceneDoesNotTellItAgain) {
  TempDir save;
  { KeyValueStore(save.path() / "progress.db").SetInt("Total_Score", 340); }
  OtherProgramLock lock(save.path() / "progress.db");
  ASSERT_TRUE(lock.ok());
  const std::string script = R"(store-set Music float 0.3
wait-active saveStatusNotice timeout=10
dump
wait-active MainPanel timeout=10
press Play_Function
press Not_UnlockALll_Function
wait-frames 2
click Level1
wait-scene MainScene timeout=10
wait-frames 2
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 2u) << r.out;
  EXPECT_EQ(dumps[0]["scene"], "MainMenu");
  EXPECT_EQ(dumps[0]["texts"]["SaveStatusText"], kLockedNote);
  EXPECT_EQ(dumps[0]["save"]["state"], "held");
  EXPECT_EQ(dumps[0]["save"]["notice"], kLockedNote);
  EXPECT_NE(dumps[0]["save"]["problem"].get<std::string>().find("lock"), std::string::npos) << dumps[0]["save"].dump();
  EXPECT_EQ(dumps[0]["store"]["Total_Score"], 340) << "play goes on with the values read";
  EXPECT_EQ(dumps[1]["scene"], "MainScene");
  EXPECT_FALSE(Has(dumps[1]["active"], SaveStatusNotice::kObjectName)) << "told once, not again in each scene";
  EXPECT_EQ(dumps[1]["save"]["state"], "held");
  EXPECT_EQ(dumps[1]["save"]["notice"], "");
}

}  // namespace
}  // namespace marksman::testing
