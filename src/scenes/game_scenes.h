// The game's scenes in build-index order: "MainMenu" (0) and "MainScene" (1).
#pragma once

namespace marksman::platform {
class SceneManager;
}

namespace marksman {

inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kMainScene = "MainScene";

/// Registers both scenes with their set-up functions.
void RegisterGameScenes(platform::SceneManager& scenes);

}  // namespace marksman
