#include "level_play/success_rewards.h"

#include <algorithm>
#include <string>

#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "level_play/manger.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/progress.h"

namespace marksman {

using namespace platform;

namespace {
// An unearned star stays as a dim outline of the earned ones.
constexpr glm::vec4 kEarnedStar{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kMissedStar{0.25f, 0.27f, 0.33f, 0.8f};
}  // namespace

int SuccessRewards::StarsFor(int triesLeft, int tries) {
  if (tries <= 0) return 1;
  const int left = std::clamp(triesLeft, 0, tries);
  if (left * 3 >= tries * 2) return 3;
  if (left * 3 >= tries) return 2;
  return 1;
}

void SuccessRewards::OnEnable() {
  Manger* level = screens.alive() ? screens->manger.get() : nullptr;
  if (!level) return;
  const LevelManager& record = level->Record();
  earned_ = std::max(0, record.C_Score);
  stars_ = StarsFor(GameManager::BULLETSLeft, record.L_Try_No);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    if (stars[i].alive()) stars[i]->color = static_cast<int>(i) < stars_ ? kEarnedStar : kMissedStar;
  }
  if (earnedText.alive()) {
    // Built without a string sum, which the release compiler warns about.
    std::string text(1, '+');
    text += std::to_string(earned_);
    earnedText->SetText(std::move(text));
  }
  // The balance already holds the win; it counts up to it from where it stood.
  const std::int32_t balance = progress::Coins();
  const std::int32_t from = std::max<std::int32_t>(0, balance - earned_);
  ShowBalance(from);
  StartRoutine("CountUp", CountUp(from, balance));
}

Routine SuccessRewards::CountUp(std::int32_t from, std::int32_t to) {
  float elapsed = 0.0f;
  while (elapsed < kCountSeconds) {
    co_await NextFrame{};
    elapsed += Time::UnscaledDelta();
    const float t = std::min(1.0f, elapsed / kCountSeconds);
    ShowBalance(from + static_cast<std::int32_t>(static_cast<float>(to - from) * t));
  }
  ShowBalance(to);
}

void SuccessRewards::ShowBalance(std::int32_t value) {
  if (value == shown_ && balanceText.alive() && !balanceText->text().empty()) return;
  shown_ = value;
  if (balanceText.alive()) balanceText->SetText(std::to_string(value));
}

}  // namespace marksman
