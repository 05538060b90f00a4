// The registry of named scenes and the loads between them.
//
// Scenes are made by set-up functions registered in build-index order
// ("MainMenu" 0, "MainScene" 1). A load asked for during a frame takes effect
// at the end of that frame: every object of the active scene is destroyed,
// except those kept across scene changes, and the new scene is set up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marksman::platform {

class Engine;
class Scene;

using SceneSetup = std::function<void(Scene&)>;

/// The handle of an asynchronous load.
class AsyncSceneLoad {
 public:
  /// 0..1; holds at 0.9 while activation is held back, 1 once the scene is in.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  int buildIndex() const { return buildIndex_; }

 private:
  friend class SceneManager;
  int buildIndex_ = 0;
  float progress_ = 0.0f;
  bool done_ = false;
  bool allowActivation_ = true;
};

class SceneManager {
 public:
  /// Seconds of real time an asynchronous load takes to reach 0.9.
  static constexpr float kAsyncLoadSeconds = 0.5f;

  explicit SceneManager(Engine& engine) : engine_(engine) {}

  /// Adds a scene; its build index is the number of scenes registered before it.
  void Register(std::string name, SceneSetup setup);
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  std::optional<int> BuildIndexOf(std::string_view name) const;
  const std::string& NameOf(int buildIndex) const;

  /// Loads at the end of this frame; an unknown scene is logged and ignored.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  /// Starts a background load; nullptr (with a log line) for an unknown scene.
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex);

  Scene& ActiveScene() const;
  int ActiveBuildIndex() const;
  const std::string& ActiveName() const;

 private:
  friend class Engine;
  struct Entry {
    std::string name;
    SceneSetup setup;
  };
  // Called by the engine: advances an asynchronous load; returns the index to switch to.
  std::optional<int> TakePendingLoad(float realDelta);

  Engine& engine_;
  std::vector<Entry> scenes_;
  std::optional<int> pending_;
  std::shared_ptr<AsyncSceneLoad> async_;
};

/// The running engine's scenes.
SceneManager& Scenes();

}  // namespace marksman::platform
