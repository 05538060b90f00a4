// The level director and the screens of the game scene, played headless.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_scene_world.h"
#include "progress/saved_keys.h"

namespace marksman {
namespace {

using testing::GameWorld;
using testing::GameWorldDef;
using platform::Time;

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// The full mark is the first child of the icon's object, and activeSelf reads that child's own
// switch. An icon that is itself hidden can therefore still report a full mark, which is why the
// icon and its mark are checked separately.
bool FullMark(GUIManager& gui, int index) {
  return gui.Bullet_Icon[static_cast<std::size_t>(index)]->gameObject().Child(0)->activeSelf();
}

// A level with known numbers: `tries` shots, target `score`.
void SetUpRecord(GameWorld& w, int tries, int score) {
  // Has to run before the first Frames(1): the start hooks take the tries and the target from this
  // record, so a later change would miss the level's set-up. Level_No picks the record, so the
  // world must already exist with its level chosen.
  LevelManager& r = w.director().levelManagers[static_cast<std::size_t>(Manger::Level_No)];
  r.L_Try_No = tries;
  r.L_Score = score;
}

TEST(LevelDirectorTest, SetUpBooksTheTriesAndShowsTheScore) {
  GameWorld w({.level = 2});
  SetUpRecord(w, 4, 30);
  w.Frames(1);  // start hooks: the level is built
  EXPECT_EQ(GameManager::BULLETSLeft, 4);
  EXPECT_EQ(w.screens().scoreText->text(), "0/30");
  EXPECT_TRUE(w.director().L_Props[2]->activeSelf());
  // Only the level played is built; every other level keeps an empty slot.
  ASSERT_EQ(w.director().L_Props.size(), 100u);
  ASSERT_EQ(w.director().P_Position.size(), 100u);
  EXPECT_FALSE(w.director().L_Props[3]);
  EXPECT_FALSE(w.director().P_Position[3]);
  int env = w.record().Envirment;
  EXPECT_TRUE(w.director().Enviroment[static_cast<std::size_t>(env)]->activeSelf());
  glm::vec3 marker = w.director().P_Position[2]->transform().Position();
  EXPECT_LT(glm::distance(w.director().PlayerRoot->transform().Position(), marker), 1e-4f);
  // Icons 0..3 shown with their full marks; icon 4 (one past the last) was emptied.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(w.screens().Bullet_Icon[static_cast<std::size_t>(i)]->gameObject().activeSelf());
  EXPECT_FALSE(w.screens().Bullet_Icon[4]->gameObject().activeSelf());
  EXPECT_FALSE(FullMark(w.screens(), 4));
  // Runs past the 0.5 s booking delay to show that the set-up's own booking costs no try: Try_No
  // is still the full 4 afterwards.
  w.Run(0.6);
  EXPECT_EQ(w.record().Try_No, 4);
  EXPECT_EQ(w.screens().scoreText->text(), "0/30");
}

TEST(LevelDirectorTest, TheSmallScoreBarShowsTheWayToTheTarget) {
  GameWorld w({.level = 2});
  w.Frames(1);
  GUIManager& gui = w.screens();
  ASSERT_TRUE(gui.Score_bar);
  // The fill is current divided by target, held at 1: 10/40 gives 0.25, while 55/40 stays at 1.0
  // instead of 1.375. A target of 0 has no quotient and counts as reached, so the bar is full.
  const struct {
    int current, target;
    float fill;
  } cases[] = {{0, 40, 0.0f}, {10, 40, 0.25f}, {39, 40, 0.975f}, {40, 40, 1.0f}, {55, 40, 1.0f}, {0, 0, 1.0f}};
  for (const auto& c : cases) {
    gui.Score_Update(c.current, c.target);
    EXPECT_NEAR(gui.Score_bar->fillAmount(), c.fill, 1e-4f) << c.current << "/" << c.target;
  }
}

TEST(LevelDirectorTest, TimelineOfOneShot) {
  GameWorld w({.level = 0, .adsRemoved = true});
  SetUpRecord(w, 3, 50);
  w.Frames(1);
  w.Run(1.5);  // the set-up's own booking and check are over
  w.BookShot();
  // With three tries the first shot empties icon 2, the last one, so the icons run down from the
  // high index. The icon changes at once, while Try_No follows half a second later.
  EXPECT_FALSE(FullMark(w.screens(), 2)) << "the icon empties at once";
  EXPECT_EQ(w.record().Try_No, 3);
  w.Run(0.45);
  EXPECT_EQ(w.record().Try_No, 3);
  w.Run(0.05);
  EXPECT_EQ(w.record().Try_No, 2) << "booked 0.5 s after the shot";
  // Two more shots, far enough apart that each check comes before the next
  // shot, and no points: the check 1.35 s after the last one fails the level.
  w.Run(1.0);
  w.BookShot();
  w.Run(1.5);
  EXPECT_FALSE(w.record().levelFail);
  w.BookShot();
  // 1.3 s without a failure, then one within the next 0.1 s, brackets the check due at 1.35 s. A
  // check that moved either way out of that window would break the test.
  w.Run(1.3);
  EXPECT_FALSE(w.record().levelFail);
  w.RunUntilStopped(0.1);
  EXPECT_TRUE(w.record().levelFail);
  EXPECT_TRUE(w.Active("Fail_UI"));
  EXPECT_FLOAT_EQ(Time::Scale(), 0.0f);
}

TEST(LevelDirectorTest, AHitBeyondTheTargetWins) {
  GameWorld w({.level = 0, .adsRemoved = true});
  SetUpRecord(w, 3, 20);
  w.Frames(1);
  w.Run(1.5);
  // Read before the hit so that the test measures what the win adds, whatever total the store
  // already holds.
  int coins = w.engine().store().GetInt(keys::kTotalScore);
  w.director().Score_Manage(35);
  // The win is decided between 0.8 and 0.9 s after the hit, sooner than a shot's 1.35 s check. No
  // shot is booked here, so the hit alone brings it about.
  w.Run(0.8);
  EXPECT_FALSE(w.record().levelsuccess);
  w.RunUntilStopped(0.1);
  EXPECT_TRUE(w.record().levelsuccess);
  EXPECT_TRUE(w.Active("Success_UI"));
  // All 35 points are paid out, not just the 20 the target asked for.
  EXPECT_EQ(w.engine().store().GetInt(keys::kTotalScore), coins + 35);
  EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 1);
}

TEST(LevelDirectorTest, ZeroTargetIsWonWithoutAShot) {
  GameWorld w({.level = 0, .adsRemoved = true});
  SetUpRecord(w, 3, 0);
  w.Frames(1);
  // Neither a shot nor a hit is reported, so the win has to come from the check that the set-up
  // itself starts, which finds 0 points of 0.
  w.Run(1.3);
  EXPECT_FALSE(w.record().levelsuccess);
  w.RunUntilStopped(0.1);
  EXPECT_TRUE(w.record().levelsuccess);
}

TEST(LevelDirectorTest, LastShotRaceBothWays) {
  // With a single try, the shot's check at 1.35 s settles the level. Ten points at 1.0 s arrive
  // before it and win; at 1.5 s the level has already failed.
  for (double hitAfter : {1.0, 1.5}) {
    GameWorld w({.level = 0, .adsRemoved = true});
    SetUpRecord(w, 1, 10);
    w.Frames(1);
    w.Run(1.5);
    w.BookShot();
    w.RunUntilStopped(hitAfter);
    w.director().Score_Manage(10);
    w.RunUntilStopped(1.0);
    if (hitAfter < 1.35) {
      EXPECT_TRUE(w.record().levelsuccess) << "a hit booked before the shot's check wins";
      EXPECT_FALSE(w.record().levelFail);
    } else {
      EXPECT_TRUE(w.record().levelFail) << "a hit after the failure does not win";
      EXPECT_FALSE(w.record().levelsuccess);
      EXPECT_TRUE(w.Active("Fail_UI"));
      EXPECT_FALSE(w.Active("Success_UI"));
    }
  }
}

TEST(LevelDirectorTest, HitsWithinTheSameMomentShowAsOneSum) {
  GameWorld w({.level = 0, .adsRemoved = true});
  // A target of 500 is far above the 35 points scored, so no win can interrupt the hit display.
  SetUpRecord(w, 5, 500);
  w.Frames(1);
  w.Run(1.5);
  w.director().Score_Manage(10);
  w.director().show_Hit_Score(10);
  w.Run(0.2);
  w.director().Score_Manage(25);
  w.director().show_Hit_Score(25);
  w.Run(0.2);
  ASSERT_TRUE(w.Active("Hit_Score"));
  EXPECT_EQ(w.engine().FindObject("Hit_Score")->Child(0)->GetComponent<platform::Text>()->text(), "35");
  // This is 0.75 s after the first hit but 0.55 s after the second. The display being closed by
  // now shows that a later hit joins the sum without extending the time.
  w.Run(0.35);
  EXPECT_FALSE(w.Active("Hit_Score")) << "closes 0.7 s after the first hit";
  EXPECT_EQ(Manger::OneshotScore, 0);
}

TEST(LevelDirectorTest, SuccessReportedTwiceBooksOnceAndLogsOnce) {
  // With advertisements on, the success waits 1.5 s under the notice with time
  // running, so the shot's own check (1.35 s after it) reports the success again.
  GameWorld w({.level = 0});
  SetUpRecord(w, 3, 10);
  w.Frames(1);
  w.Run(1.5);
  int coins = w.engine().store().GetInt(keys::kTotalScore);
  w.director().Score_Manage(10);
  w.BookShot();
  // Long enough for the whole chain: up to 0.9 s until the win is decided, then 1.5 s of notice,
  // about 2.4 s in all. The shot's check at 1.35 s falls inside the notice.
  w.RunUntilStopped(3.0);
  EXPECT_TRUE(w.Active("Success_UI"));
  EXPECT_EQ(w.engine().store().GetInt(keys::kTotalScore), coins + 10);
  EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 1);
  // Event names count levels from 1, so level index 0 logs as Level_1.
  EXPECT_EQ(Count(w.Events(), "Level_1_Completed"), 1);
  EXPECT_EQ(Count(w.Events(), "Level_1_Started"), 1);
}

TEST(LevelDirectorTest, AWinOnTheOfferLevelIsBookedBeforeTheOfferCloses) {
  // The stored Level must equal the level played for a win to move it on, here from 4 to 5.
  // Without the key it would stay at 0.
  GameWorld w({.level = 4, .intKeys = {{"Level", 4}}});
  SetUpRecord(w, 3, 10);
  w.Frames(1);
  w.Run(1.5);
  const int coins = w.engine().store().GetInt(keys::kTotalScore);
  w.director().Score_Manage(10);
  w.Run(2.5);
  ASSERT_TRUE(w.Active("removeAdsPanel"));
  // A player who quits here keeps what the win earned.
  EXPECT_EQ(w.engine().store().GetInt(keys::kTotalScore), coins + 10);
  EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 5);
  w.screens().CloseButton();
  EXPECT_TRUE(w.Active("Success_UI"));
  EXPECT_EQ(w.engine().store().GetInt(keys::kTotalScore), coins + 10) << "booked once";
  EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 5) << "booked once";
  EXPECT_EQ(Count(w.Events(), "Level_5_Completed"), 1) << "the close button logs no second win";
}

TEST(LevelDirectorTest, TheWinIsHeardWhenDecidedBeforeTheNoticeAndTheOfferAndOnlyOnce) {
  GameWorld w({.level = 4, .intKeys = {{"Level", 4}}});
  SetUpRecord(w, 3, 10);
  w.Frames(1);
  w.Run(1.5);
  // OneShotCount drops back when a sound ends, so it tells what is sounding now and not how many
  // have been played. The test therefore looks once during the sound, once after it, and once more
  // after the offer closes.
  platform::AudioSource& results = *w.screens().failAndWinAudioSource;
  ASSERT_NE(w.screens().CompleteAudio, nullptr);
  w.director().Score_Manage(10);
  w.Run(0.9);
  ASSERT_TRUE(w.Active("loadingAdPanel"));
  EXPECT_EQ(results.OneShotCount(), 1) << "the success sound plays as the win is decided";
  w.Run(2.5);
  ASSERT_TRUE(w.Active("removeAdsPanel"));
  EXPECT_EQ(results.OneShotCount(), 0) << "it has ended";
  w.screens().CloseButton();
  w.Frames(1);
  EXPECT_TRUE(w.Active("Success_UI"));
  EXPECT_EQ(results.OneShotCount(), 0) << "the success screen does not play it a second time";
}

TEST(LevelDirectorTest, RepeatedFailureReportsLogOneFailedEvent) {
  GameWorld w({.level = 0});
  SetUpRecord(w, 1, 10);
  w.Frames(1);
  w.Run(1.5);
  // Spends every try directly, without BookShot, so the failure is reported by the zero-point
  // Score_Manage calls below and not by a shot's own check.
  GameManager::BULLETSLeft = 0;
  // Misses reported while the advertisement notice still keeps time running.
  for (int i = 0; i < 3; ++i) {
    w.director().Score_Manage(0);
    w.RunUntilStopped(0.9);
  }
  w.RunUntilStopped(2.0);
  EXPECT_TRUE(w.Active("Fail_UI"));
  EXPECT_EQ(Count(w.Events(), "Level_1_Failed"), 1);
}

TEST(LevelDirectorTest, OfferOnLevelFiveWithAdsOnAndStraightToSuccessWithout) {
  {
    GameWorld w({.level = 4});
    SetUpRecord(w, 3, 10);
    w.Frames(1);
    w.Run(1.5);
    w.director().Score_Manage(10);
    w.Run(0.9);
    EXPECT_TRUE(w.Active("loadingAdPanel")) << "the advertisement notice";
    // Together with the 0.9 s above this makes 2.5 s, just past the end of the notice at about 2.4
    // s, when the offer takes its place.
    w.Run(1.6);
    EXPECT_FALSE(w.Active("loadingAdPanel"));
    EXPECT_TRUE(w.Active("removeAdsPanel"));
    EXPECT_EQ(w.screens().noOfAdsLeftText->text(), "0/5");
    EXPECT_FALSE(w.Active("Success_UI"));
    w.screens().CloseButton();
    EXPECT_TRUE(w.Active("Success_UI"));
    EXPECT_FALSE(w.Active("removeAdsPanel"));
    EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 0) << "level index 4 is not the current level here";
  }
  {
    GameWorld w({.level = 4, .adsRemoved = true, .intKeys = {{"Level", 4}}});
    SetUpRecord(w, 3, 10);
    w.Frames(1);
    w.Run(1.5);
    w.director().Score_Manage(10);
    w.RunUntilStopped(0.9);
    EXPECT_FALSE(w.Active("loadingAdPanel"));
    EXPECT_FALSE(w.Active("removeAdsPanel"));
    EXPECT_TRUE(w.Active("Success_UI"));
    EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), 5);
  }
}

TEST(LevelDirectorTest, LeavingAFinishedLevel) {
  {
    GameWorld w({.level = 99});
    w.Frames(1);
    w.screens().Next_Level();
    w.Frames(1);
    EXPECT_EQ(w.engine().scenes().ActiveName(), "MainMenu") << "after the last level comes the menu";
  }
  {
    GameWorld w({.level = 7});
    w.Frames(1);
    w.screens().Next_Level();
    w.Frames(1);
    EXPECT_EQ(w.engine().scenes().ActiveName(), "MainScene");
    EXPECT_EQ(Manger::Level_No, 8);
    // The next level's scene opens with time stopped.
    EXPECT_FLOAT_EQ(Time::Scale(), 0.0f);
  }
}

TEST(LevelDirectorTest, SkippingReplayedCurrentAndLastLevels) {
  struct Case {
    int index;
    int level;
    int wantIndex;
    int wantLevel;
  };
  // Skipping a replayed level (3 with 10 stored) moves to level 4 and leaves the stored progress
  // alone. Skipping the current one (10 of 10) advances both to 11. The last index, 99, has
  // nothing after it, so both stay.
  for (Case c : {Case{3, 10, 4, 10}, Case{10, 10, 11, 11}, Case{99, 99, 99, 99}}) {
    GameWorld w({.level = c.index, .intKeys = {{"Level", c.level}}});
    w.Frames(1);
    w.screens().Skip_Level();
    EXPECT_EQ(Manger::Level_No, c.wantIndex) << c.index;
    EXPECT_EQ(w.engine().store().GetInt(keys::kLevel), c.wantLevel) << c.index;
    EXPECT_TRUE(w.Active("loadingPanel"));
    EXPECT_FALSE(w.Active("Fail_UI"));
  }
}

TEST(LevelDirectorTest, GameMusicVolumeFollowsTheMusicSetting) {
  struct Case {
    bool hasKey;
    float music;
    float want;
  };
  // From 0.025 up, the expected volume is the setting less 0.2 with a floor of 0.1: 1.0 gives 0.8,
  // while 0.2 gives 0.1. The other two rows stand apart: a missing key gives 0.7 and a setting of
  // 0.01 gives full volume.
  for (Case c : {Case{false, 0, 0.7f}, Case{true, 1.0f, 0.8f}, Case{true, 0.3f, 0.1f}, Case{true, 0.2f, 0.1f},
                 Case{true, 0.025f, 0.1f}, Case{true, 0.01f, 1.0f}}) {
    GameWorldDef def;
    // A missing key and a stored 0 are different cases: without the key the result sounds stay
    // enabled, while a stored 0 switches them off, as the last world here shows.
    if (c.hasKey) def.floatKeys = {{"Music", c.music}};
    GameWorld w(def);
    w.Frames(1);
    EXPECT_NEAR(w.screens().GamePlayAudio->volume(), c.want, 1e-5f) << "Music " << c.music;
    EXPECT_TRUE(w.screens().GamePlayAudio->IsPlaying());
    EXPECT_EQ(w.screens().failAndWinAudioSource->enabled(), true);
  }
  GameWorld silent({.floatKeys = {{"Music", 0.0f}}});
  silent.Frames(1);
  EXPECT_FALSE(silent.screens().failAndWinAudioSource->enabled()) << "result sounds follow the music switch";
}

}  // namespace
}  // namespace marksman
