// The engine services every run of the game has, in the order they step.
#pragma once

#include <filesystem>

namespace marksman::platform {
class Engine;
}

namespace marksman {

/// Adds navigation, physics, animation and sound to a new engine. Tests that
/// build game scenes call it too, so they run on the same services as the game.
/// `recordAudioTo`: when set, what is heard goes to this WAV file (the caller
/// paces frames to real time).
void InstallServices(platform::Engine& engine, const std::filesystem::path& recordAudioTo = {});

}  // namespace marksman
