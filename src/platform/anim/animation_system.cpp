/*
 * Steps the listed animators, each by scaled or real time as it asks. Add ignores an animator
 * already listed, so none is stepped twice in a frame, and InstallAnimation returns an existing
 * service before it would add another.
 */
#include "platform/anim/animation_system.h"

#include <algorithm>

#include "platform/anim/animator.h"

namespace marksman::platform {

void AnimationSystem::Update() {
  const float scaled = Time::Delta();
  const float real = Time::UnscaledDelta();
  for (Animator* a : animators_) a->Advance(a->unscaledTime ? real : scaled);
}

void AnimationSystem::Add(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) != animators_.end()) return;
  animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) { std::erase(animators_, &animator); }

AnimationSystem& InstallAnimation(Engine& engine) {
  if (auto* existing = engine.GetService<AnimationSystem>()) return *existing;
  return engine.AddService(std::make_unique<AnimationSystem>());
}

}  // namespace marksman::platform
