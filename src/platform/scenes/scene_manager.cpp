/*
 * Keeps scenes in a vector whose positions are the build indices, and records requests to switch
 * between them. The load calls only check and store a request; TakePendingLoad later turns it into
 * the index to switch to. A direct load and an asynchronous one wait in separate slots, and
 * whichever is taken first clears both.
 */
#include "platform/scenes/scene_manager.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

SceneManager& Scenes() { return Engine::Current().scenes(); }

void SceneManager::Register(std::string name, SceneSetup setup) {
  scenes_.push_back({std::move(name), std::move(setup)});
}

std::optional<int> SceneManager::BuildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i) {
    // With duplicate names the first registered wins; later ones are reachable only by index.
    if (scenes_[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

const std::string& SceneManager::NameOf(int buildIndex) const {
  // Static, so the returned reference stays valid after the call.
  static const std::string kNone;
  if (buildIndex < 0 || buildIndex >= SceneCount()) return kNone;
  return scenes_[static_cast<std::size_t>(buildIndex)].name;
}

void SceneManager::LoadScene(std::string_view name) {
  auto index = BuildIndexOf(name);
  if (!index) {
    LogError("scenes: cannot load \"" + std::string(name) + "\": no such scene");
    return;
  }
  LoadScene(*index);
}

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    LogError("scenes: cannot load build index " + std::to_string(buildIndex) + ": no such scene");
    return;
  }
  // A second request before the first is taken replaces it.
  pending_ = buildIndex;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
  auto index = BuildIndexOf(name);
  if (!index) {
    LogError("scenes: cannot load \"" + std::string(name) + "\": no such scene");
    return nullptr;
  }
  return LoadSceneAsync(*index);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    LogError("scenes: cannot load build index " + std::to_string(buildIndex) + ": no such scene");
    return nullptr;
  }
  // Replaces any unfinished load; its old handle stops advancing and never reports done.
  async_ = std::make_shared<AsyncSceneLoad>();
  async_->buildIndex_ = buildIndex;
  return async_;
}

std::optional<int> SceneManager::TakePendingLoad(float realDelta) {
  if (async_) {
    // Loading stands in for reading the scene from storage: it takes a fixed
    // stretch of real time, then waits at 0.9 for permission to take over.
    async_->progress_ = std::min(0.9f, async_->progress_ + 0.9f * realDelta / kAsyncLoadSeconds);
    if (async_->progress_ >= 0.9f && async_->allowActivation_) {
      async_->progress_ = 1.0f;
      async_->done_ = true;
      // Copied out first, since the reset may free the handle.
      int index = async_->buildIndex_;
      async_.reset();
      pending_.reset();
      return index;
    }
  }
  if (pending_) {
    int index = *pending_;
    pending_.reset();
    // A direct load also drops an asynchronous one still loading or held at 0.9.
    async_.reset();
    return index;
  }
  return std::nullopt;
}

// These three dereference the engine's active scene, so one must exist.
Scene& SceneManager::ActiveScene() const { return *engine_.active_; }
int SceneManager::ActiveBuildIndex() const { return engine_.active_->buildIndex(); }
const std::string& SceneManager::ActiveName() const { return engine_.active_->name(); }

}  // namespace marksman::platform
