// The one place where the menu hands the chosen level to the game scene.
#pragma once

namespace marksman {

/// Sets the level index (0..99) the game scene builds when it loads.
void HandLevelToGame(int index);
/// The index last handed over.
int HandedLevel();

}  // namespace marksman
