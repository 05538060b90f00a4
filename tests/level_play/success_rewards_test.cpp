// The success screen's rewards: stars for the tries left, and the win's coins
// counting up into the balance while game time stands still.
#include <gtest/gtest.h>

#include "game_scene_world.h"
#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "level_play/manger.h"
#include "level_play/success_rewards.h"
#include "platform/ui/image.h"
#include "progress/progress.h"
#include "progress/saved_keys.h"

namespace marksman::testing {
namespace {

TEST(SuccessRewards, StarsFollowTheShareOfTriesLeft) {
  struct Case {
    int left, tries, stars;
  };
  const Case cases[] = {{3, 3, 3}, {2, 3, 3}, {1, 3, 2}, {0, 3, 1}, {4, 6, 3}, {3, 6, 2}, {1, 6, 1},
                        {0, 1, 1}, {1, 1, 3}, {9, 3, 3}, {-1, 3, 1}, {2, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SuccessRewards::StarsFor(c.left, c.tries), c.stars) << c.left << " of " << c.tries;
  }
}

TEST(SuccessRewards, AWinShowsItsCoinsCountingIntoTheBalanceAndItsStars) {
  GameWorld w({.level = 0, .adsRemoved = true});
  LevelManager& record = w.director().levelManagers[static_cast<std::size_t>(Manger::Level_No)];
  record.L_Try_No = 3;
  record.L_Score = 20;
  w.Frames(1);
  w.Run(1.5);
  const int before = w.engine().store().GetInt(keys::kTotalScore);
  GameManager::BULLETSLeft = 1;  // two of three tries used
  w.director().Score_Manage(35);
  // The end-of-level check 0.85 s later opens the screen, which stops game time.
  for (int i = 0; i < 120 && !w.Active("Success_UI"); ++i) w.Frames(1);
  w.Frames(10);
  ASSERT_TRUE(w.Active("Success_UI"));
  SuccessRewards* rewards = w.screens().Success_UI->GetComponent<SuccessRewards>();
  ASSERT_NE(rewards, nullptr);
  EXPECT_EQ(rewards->earned(), 35);
  EXPECT_EQ(rewards->starsShown(), 2);
  EXPECT_EQ(progress::BestStars(Manger::Level_No), 2) << "kept as the level's best";
  EXPECT_NE(rewards->stars[1]->color, rewards->stars[2]->color) << "the third star is not earned";
  EXPECT_LT(rewards->shownBalance(), before + 35) << "still counting";
  EXPECT_GE(rewards->shownBalance(), before);
  w.Frames(90);  // real time runs on while the game stands still
  EXPECT_EQ(rewards->shownBalance(), before + 35);
  EXPECT_EQ(rewards->balanceText->text(), std::to_string(before + 35));
  EXPECT_EQ(rewards->earnedText->text(), "+35");
  EXPECT_EQ(w.engine().store().GetInt(keys::kTotalScore), before + 35) << "shown, not booked again";
}

}  // namespace
}  // namespace marksman::testing
