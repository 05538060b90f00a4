// A loaded scene: the objects it owns, its name and build index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace marksman::platform {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  /// Index in the scene registry; -1 for the scene of objects kept across scene changes.
  int buildIndex() const { return buildIndex_; }
  /// Frames that have completed since this scene became active.
  std::uint64_t framesRun() const { return framesRun_; }

  /// Creates an active object in this scene, optionally under `parent`.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// The scene's objects in creation order, children included.
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> RootObjects() const;

 private:
  friend class Engine;
  std::string name_;
  int buildIndex_;
  std::uint64_t framesRun_ = 0;
  std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace marksman::platform
