// The level viewer (marksman --viewer N) for whoever authors levels: level
// index N of "MainScene" seen without the player's HUD, through three cameras
// that Tab switches between:
//   orbit    cameraBehaviour around the middle of the level's targets (keypad 8/2 zoom, 4/6 turn)
//   follow   CamMove trailing the level's cart (skipped when the level has none)
//   look-at  lookAt facing the targets' middle; C hops between its positions
// And the capture (marksman --capture DIR): a `screen` writing numbered shots.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/core/engine.h"

namespace marksman {

class LevelViewer : public platform::Component {
 public:
  /// 0 orbit, 1 follow (when there is a cart), 2 look-at.
  int current() const { return current_; }
  /// The camera object `which` (as for current()); nullptr before the first frame or without a cart.
  platform::GameObject* camera(int which) const {
    if (which < 0 || static_cast<std::size_t>(which) >= cameras_.size()) return nullptr;
    return cameras_[static_cast<std::size_t>(which)].get();
  }
  void OnFrame() override;

 private:
  void SetUp();
  void Show(int which);
  bool ready_ = false;
  int current_ = 0;
  std::vector<platform::Ref<platform::GameObject>> cameras_;  // orbit, follow (may be empty), look-at
};

/// Adds the viewer to the active scene ("MainScene" with its level set up).
LevelViewer& AddLevelViewer(platform::Engine& engine);
/// Adds a `screen` writing into `folder` every `interval` seconds at `supersize` times the window size.
void AddCapture(platform::Engine& engine, const std::filesystem::path& folder, float interval, int supersize);

}  // namespace marksman
