// The engine services every run of the game has, in the order they step.
#pragma once

namespace marksman::platform {
class Engine;
}

namespace marksman {

/// Adds navigation, physics, animation and sound to a new engine. Tests that
/// build game scenes call it too, so they run on the same services as the game.
void InstallServices(platform::Engine& engine);

}  // namespace marksman
