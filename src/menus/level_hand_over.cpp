#include "menus/level_hand_over.h"

namespace marksman {

namespace {
// PENDING-MANGER: becomes Manger::Level_No once the level director is merged.
int handedLevel = 0;
}  // namespace

void HandLevelToGame(int index) { handedLevel = index; }
int HandedLevel() { return handedLevel; }

}  // namespace marksman
