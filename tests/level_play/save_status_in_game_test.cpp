// The note that progress cannot be saved, in the game scene: a lock another
// program takes during play holds the coins written; the note tells it over
// the level, and "PROGRESS SAVED" follows once the file takes the held values.
#include "game_scene_world.h"
#include "menus/save_status_notice.h"
#include "platform/ui/text.h"
#include "support/engine_fixture.h"
#include "support/other_program_lock.h"

namespace marksman::testing {
namespace {

using platform::KeyValueStore;

std::string NoteText(GameWorld& w) {
  platform::GameObject* o = w.engine().FindObject("SaveStatusText");
  auto* text = o ? o->GetComponent<platform::Text>() : nullptr;
  return text ? text->text() : "";
}

TEST(SaveStatusNoticeInGame, TellsThatProgressCannotBeSavedDuringPlayAndThenThatItWas) {
  TempDir save;
  GameWorldDef def;
  def.saveDir = save.path();
  GameWorld w(def);
  w.Frames(2);
  EXPECT_FALSE(w.Active(SaveStatusNotice::kObjectName));

  OtherProgramLock lock(save.path() / "progress.db");
  ASSERT_TRUE(lock.ok());
  w.engine().store().SetInt("Total_Score", 260);
  w.engine().store().Flush();
  ASSERT_EQ(w.engine().store().saveState(), KeyValueStore::SaveState::Held);
  w.Frames(1);
  ASSERT_TRUE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(NoteText(w), std::string(SaveStatusNotice::kCannotSave) + "\nANOTHER APP IS USING THE SAVE FILE");
  lock.Release();
  w.engine().store().RetryNow();
  w.Frames(1);
  ASSERT_TRUE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(NoteText(w), SaveStatusNotice::kSaved);
  EXPECT_EQ(SavedIntOnDisk(save.path() / "progress.db", "Total_Score"), 260);
}

}  // namespace
}  // namespace marksman::testing
