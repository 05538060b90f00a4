// `marksman --showcase`: one scene with every widget and every mesh kind,
// and one view per environment (E steps through them: each the environment
// and a range of its levels as the game builds them),
// the first thing to look at after changing the drawing code.
#pragma once

namespace marksman::platform {
class SceneManager;
}

namespace marksman {

inline constexpr const char* kShowcaseScene = "Showcase";

/// Registers the showcase as the only scene (build index 0).
void RegisterShowcaseScene(platform::SceneManager& scenes);

}  // namespace marksman
