// The audio settings singleton: volumes from the store, the click sound,
// the background music switch by scene, and the copy a return to the menu makes.
#include <set>

#include "menu_world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_driver_commands.h"
#include "platform/ui/ui_system.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

platform::AudioSource& MusicOf(AudioManger& a) { return *a.GetComponent<platform::AudioSource>(); }
platform::AudioSource& EffectsOf(AudioManger& a) { return *a.gameObject().Child(0)->GetComponent<platform::AudioSource>(); }

// The gain of the click one-shots the back end was handed.
std::vector<float> ClickGains(MenuWorld& w) {
  std::vector<float> gains;
  for (const auto& v : w.audio().voices()) {
    if (v.id != 0 && v.clip == AudioManger::Instance->clickSound) gains.push_back(v.params.gain);
  }
  return gains;
}

TEST(AudioManger, FirstRunPlaysBothAtFullVolumeAndTheSlidersShowIt) {
  MenuWorld w;
  w.Frames(2);
  AudioManger& audio = *AudioManger::Instance;
  EXPECT_FLOAT_EQ(MusicOf(audio).volume(), 1.0f);
  EXPECT_FLOAT_EQ(EffectsOf(audio).volume(), 1.0f);
  EXPECT_FLOAT_EQ(w.menu().Music->value(), 1.0f);
  EXPECT_FLOAT_EQ(w.menu().Sound->value(), 1.0f);
  EXPECT_TRUE(MusicOf(audio).IsPlaying()) << "the menu music";
  EXPECT_FALSE(w.store().HasKey("Music")) << "only the sliders write the keys";
  // A fresh install clicks at full volume.
  AudioManger::Click();
  w.Frames(1);
  EXPECT_EQ(ClickGains(w), std::vector<float>{1.0f});
}

TEST(AudioManger, SavedVolumesReachThePlayersAndTheSlidersEveryFrame) {
  MenuWorldDef def;
  def.floats = {{"Music", 0.3f}, {"Sound", 0.7f}};
  MenuWorld w(def);
  w.Frames(2);
  AudioManger& audio = *AudioManger::Instance;
  EXPECT_FLOAT_EQ(MusicOf(audio).volume(), 0.3f);
  EXPECT_FLOAT_EQ(w.menu().Music->value(), 0.3f);
  EXPECT_FLOAT_EQ(w.menu().Sound->value(), 0.7f);
  // The store is the truth: a change to it is copied back on the next frame.
  w.store().SetFloat("Music", 0.5f);
  w.Frames(1);
  EXPECT_FLOAT_EQ(MusicOf(audio).volume(), 0.5f);
  EXPECT_FLOAT_EQ(w.menu().Music->value(), 0.5f);
  EXPECT_FLOAT_EQ(w.store().GetFloat("Sound"), 0.7f) << "copying back does not write the store";
}

TEST(AudioManger, TheSoundSliderAtZeroSilencesTheClick) {
  MenuWorld w;
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("SettingButton"));
  w.menu().Sound->SetValue(0.0f);
  EXPECT_FLOAT_EQ(w.store().GetFloat("Sound"), 0.0f);
  w.Frames(10);  // the settings button's click has died away
  ASSERT_TRUE(w.Click("SettingOffButton"));
  w.Frames(1);
  EXPECT_EQ(ClickGains(w), std::vector<float>{0.0f}) << "the done button's click, silent";
  EXPECT_FLOAT_EQ(EffectsOf(*AudioManger::Instance).volume(), 0.0f);
}

TEST(AudioManger, MusicStopsInTheGameSceneAndAReturnMakesASecondCopyThatKeepsTheFirst) {
  MenuWorld w;
  w.RunUntilMainScreen();
  AudioManger* first = AudioManger::Instance.get();
  ASSERT_NE(first, nullptr);

  w.engine().scenes().LoadScene("MainScene");
  w.Frames(2);
  ASSERT_EQ(w.engine().scenes().ActiveBuildIndex(), 1);
  ASSERT_TRUE(AudioManger::Instance.alive()) << "kept across the scene change";
  EXPECT_FALSE(first->bgsound->enabled());
  EXPECT_FALSE(MusicOf(*first).IsPlaying());
  EXPECT_EQ(MenuManger::instance.get(), nullptr) << "the menu controller went with its scene";
  w.store().SetFloat("Sound", 0.4f);
  w.Frames(1);  // the sliders are gone: only the players follow
  EXPECT_FLOAT_EQ(EffectsOf(*first).volume(), 0.4f);

  w.engine().scenes().LoadScene("MainMenu");
  w.Frames(2);
  auto copies = w.engine().FindObjectsOfType<AudioManger>();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(AudioManger::Instance.get(), first);
  AudioManger* second = copies[0] == first ? copies[1] : copies[0];
  EXPECT_TRUE(first->bgsound->enabled());
  EXPECT_TRUE(MusicOf(*first).IsPlaying()) << "the music is back on the menu";
  EXPECT_FALSE(MusicOf(*second).IsPlaying()) << "one tune, not two";
  EXPECT_FLOAT_EQ(EffectsOf(*second).volume(), 0.4f) << "the copy still follows the store";
  EXPECT_FLOAT_EQ(w.menu().Sound->value(), 0.4f);

  // The copy does not survive the next scene change; the first does.
  w.engine().scenes().LoadScene("MainScene");
  w.Frames(2);
  EXPECT_EQ(w.engine().FindObjectsOfType<AudioManger>(true).size(), 1u);
  EXPECT_EQ(AudioManger::Instance.get(), first);
}

// A finger on the music slider: every frame of the drag sets the volume the
// player hears, the save file takes none of it until the finger lets go, and
// then takes the last value in one commit.
TEST(AudioManger, ADragOfTheMusicSliderIsOneCommitWhenTheFingerLetsGo) {
  TempDir save;
  MenuWorldDef def;
  def.saveDir = save.path();
  MenuWorld w(def);
  w.RunUntilMainScreen();
  w.menu().Setting_Function();
  w.Frames(2);
  platform::UiSystem* ui = w.engine().GetService<platform::UiSystem>();
  ASSERT_NE(ui, nullptr);
  ui->Layout();
  platform::RectTransform* music = platform::DriverFindControl(*ui, "Music");
  ASSERT_NE(music, nullptr) << "the settings panel shows the music slider";
  const glm::vec2 from = platform::DriverVisiblePoint(*ui, *music);
  const float reach = music->rect().width() * 0.4f * music->canvas()->ScaleFactor();
  w.store().Flush();
  const int before = w.store().commitsRun();

  const int finger = ui->AcquireScriptPointer();
  ui->QueuePointer({platform::PointerPhase::Down, finger, from});
  std::vector<float> values;
  for (int f = 0; f < 30; ++f) {
    const float k = static_cast<float>(f % 10) / 5.0f - 1.0f;
    ui->QueuePointer({platform::PointerPhase::Move, finger, from + glm::vec2(reach * k, 0.0f)});
    w.Frames(1);
    values.push_back(w.store().GetFloat("Music"));
    EXPECT_FLOAT_EQ(MusicOf(*AudioManger::Instance).volume(), values.back());
  }
  EXPECT_GT(std::set<float>(values.begin(), values.end()).size(), 5u) << "the drag moved the value";
  EXPECT_EQ(w.store().commitsRun(), before) << "no commit while the finger is down";
  ui->QueuePointer({platform::PointerPhase::Up, finger, from - glm::vec2(reach, 0.0f)});
  ui->ReleaseScriptPointer(finger);
  w.Frames(1);
  const float last = w.store().GetFloat("Music");
  w.store().Flush();
  EXPECT_EQ(w.store().commitsRun(), before + 1);
  platform::KeyValueStore reader(save.path() / "progress.db");
  EXPECT_FLOAT_EQ(reader.GetFloat("Music"), last);
}

}  // namespace
}  // namespace marksman::testing
