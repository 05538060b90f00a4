// The game's scenes in build-index order: "MainMenu" (0) and "MainScene" (1).
#pragma once

namespace marksman::platform {
class Engine;
class SceneManager;
}  // namespace marksman::platform

namespace marksman {

inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kMainScene = "MainScene";

/// Registers both scenes with their set-up functions.
void RegisterGameScenes(platform::SceneManager& scenes);

/// Starts "MainScene" at level index `level` as the menu would have left it:
/// the menu is set up and started first (one frame that advances no time), so
/// the advertising manager, the online services and the first-start coins
/// exist, then the level is chosen and the game scene replaces the menu.
void StartAtLevel(platform::Engine& engine, int level);

}  // namespace marksman
