#include "menus/score_mang_ment.h"

#include <string>

#include "ads_services/reward_dispatch.h"
#include "progress/saved_keys.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;

Ref<ScoreMangMent> ScoreMangMent::Instance;

void ScoreMangMent::OnStart() {
  if (!Instance.alive()) {
    Instance = this;
    // A reward granted by an advertisement refreshes this display.
    RewardDispatch::scoreShow = {Ref<Component>(this), [this] { ScoreShow(); }};
  }
  if (!Store().HasKey(keys::kTotalScore)) Store().SetInt(keys::kTotalScore, kStartingCoins);
}

void ScoreMangMent::OnFrame() { ScoreShow(); }

void ScoreMangMent::ScoreShow() {
  // A balance fits the string's own buffer, so this allocates nothing per frame.
  const std::string text = std::to_string(Store().GetInt(keys::kTotalScore));
  for (const auto& holder : ScoreText) {
    if (!holder.alive()) continue;
    auto* label = holder->GetComponent<RichText>();
    if (label && label->text() != text) label->SetText(text);
  }
}

}  // namespace marksman
