#include "menus/level_selection_move.h"

#include <algorithm>
#include <string>

#include "menus/level_manger.h"
#include "platform/core/log.h"
#include "platform/math/interpolate.h"
#include "platform/ui/scrollbar.h"

namespace marksman {

using namespace platform;

float LevelSelectionMove::moveValue = 0.0f;

namespace {

void LogMove(bool move) { Log(std::string(move ? "True" : "False") + "Move Object"); }

}  // namespace

void LevelSelectionMove::SetmoveValue() {
  LogMove(move);
  move = false;
  const int level = LevelManger::StoredLevel();
  if (level >= static_cast<int>(getvalue.size())) {
    LogWarning("LevelSelectionMove: getvalue has " + std::to_string(getvalue.size()) +
               " entries, none for level " + std::to_string(level) + "; the grid stays where it is");
    return;
  }
  const float value = getvalue[static_cast<std::size_t>(level)];
  if (!(value >= 0.0f && value <= 1.0f)) {
    // A scrollbar cannot reach it, so the scroll would never end.
    LogWarning("LevelSelectionMove: getvalue[" + std::to_string(level) + "] is " + std::to_string(value) +
               ", must be 0..1; using the top of the grid");
    moveValue = 1.0f;
  } else {
    moveValue = value;
  }
  move = true;
}

void LevelSelectionMove::OnFrame() {
  if (!move) return;
  Scrollbar* bar = scrollbar.alive() ? scrollbar->GetComponent<Scrollbar>() : nullptr;
  if (!bar) return;
  // A factor of 1 lands on the target at once; while the scroll is pending the
  // bar is held there every frame.
  bar->SetValue(Lerp(bar->value(), moveValue, 1.0f));
  if (bar->value() == moveValue) {
    LogMove(true);
    move = false;
  }
}

std::vector<float> LevelSelectionMove::ScrollTable(int count, int columns, float rowPitch, float scrollRange) {
  std::vector<float> table(static_cast<std::size_t>(std::max(count, 0)), 1.0f);
  if (columns < 1 || scrollRange <= 0.0f) return table;
  for (int i = 0; i < count; ++i) {
    const float rowTop = static_cast<float>(i / columns) * rowPitch;
    table[static_cast<std::size_t>(i)] = std::clamp(1.0f - rowTop / scrollRange, 0.0f, 1.0f);
  }
  return table;
}

}  // namespace marksman
