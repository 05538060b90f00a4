// The animation service: advances every enabled animator once a frame, after
// the every-frame hooks and before the late-frame hooks (see core/engine.h).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/engine.h"

namespace marksman::platform {

class Animator;

class AnimationSystem : public Service {
 public:
  void Update() override;

  /// Called by animators as they are enabled and disabled.
  void Add(Animator& animator);
  void Remove(Animator& animator);
  /// Animators advanced each frame (tests, benchmarks).
  std::size_t AnimatorCount() const { return animators_.size(); }

 private:
  std::vector<Animator*> animators_;
};

/// Adds the animation service to `engine`, once; returns it. Call right after
/// creating the engine, before any scene is set up: animators enabled before
/// it exists advance themselves in their every-frame hook instead.
AnimationSystem& InstallAnimation(Engine& engine);

}  // namespace marksman::platform
