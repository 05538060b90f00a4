// The level viewer (marksman --viewer N) for whoever authors levels: level
// index N of "MainScene" seen without the player's HUD, through three cameras
// that Tab switches between:
//   orbit    cameraBehaviour around the middle of the level's targets (keypad 8/2 zoom, 4/6 turn)
//   follow   CamMove trailing the level's cart (skipped when the level has none)
//   look-at  lookAt facing the targets' middle; C hops between its positions
// G switches the debug shapes on and off (the NPCs' eyes, sight lines and
// facing, their routes), drawn by a DebugShapesView.
// And the capture (marksman --capture DIR): a `screen` writing numbered shots.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace marksman {

namespace platform {
struct Material;
class Mesh;
class MeshRenderer;
}  // namespace platform

/// Shows the engine's debug shapes as solid marks in the world while debug
/// drawing is on: each sphere a see-through ball, each line a thin bar, in the
/// shape's colour. It shows the shapes of the frame before (they are collected
/// after every component's late frame); its marks are made once and reused.
class DebugShapesView : public platform::Component {
 public:
  /// Width of a line's bar, metres.
  float lineWidth = 0.04f;
  /// How many spheres and lines show now.
  std::size_t spheresShown() const { return spheresShown_; }
  std::size_t linesShown() const { return linesShown_; }
  void OnLateFrame() override;
  void OnDisable() override;

 private:
  struct Mark {
    platform::GameObject* object = nullptr;
    platform::MeshRenderer* renderer = nullptr;
  };
  Mark& MarkAt(std::vector<Mark>& pool, std::size_t i, const std::shared_ptr<platform::Mesh>& mesh, const char* name);
  /// An unlit material of `color`, see-through when its alpha is below 1; one per colour.
  const std::shared_ptr<platform::Material>& MaterialFor(const glm::vec4& color);
  void HideFrom(std::vector<Mark>& pool, std::size_t first);
  void HideAll();
  std::vector<Mark> spheres_;
  std::vector<Mark> lines_;
  std::vector<std::pair<glm::vec4, std::shared_ptr<platform::Material>>> materials_;
  std::shared_ptr<platform::Mesh> ball_;
  std::shared_ptr<platform::Mesh> bar_;
  std::size_t spheresShown_ = 0;
  std::size_t linesShown_ = 0;
};

class LevelViewer : public platform::Component {
 public:
  /// Switches the engine's debug drawing, and the view that shows it, on or off.
  void SetDebugShapes(bool on);
  bool debugShapes() const;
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
  platform::Ref<DebugShapesView> shapes_;
};

/// Adds the viewer to the active scene ("MainScene" with its level set up).
LevelViewer& AddLevelViewer(platform::Engine& engine);
/// Adds a `screen` writing into `folder` every `interval` seconds at `supersize` times the window size.
void AddCapture(platform::Engine& engine, const std::filesystem::path& folder, float interval, int supersize);

}  // namespace marksman
