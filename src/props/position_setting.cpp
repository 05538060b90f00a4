/*
 * Applies the end pose once per raised flag, clearing it first.
 */
#include "props/position_setting.h"

namespace marksman {

void PositionSetting::OnFrame() {
  if (!Move) return;
  Move = false;
  transform().SetPosition(EndPoint);
  transform().SetRotation(EndRotation);
}

}  // namespace marksman
