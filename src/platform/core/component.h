// The base of every component: the hooks the engine calls, look-ups on the
// owning object, timed routines and scheduled calls.
//
// Hooks run on the main thread, one at a time, in the order components were
// added. OnCreate runs the first time the object is active (at once when
// added to an active object outside scene set-up); OnStart once, before the
// component's first OnFrame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/assert.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace marksman::platform {

class Collider;
class DebugDraw;
class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  /// Copies keep the settings, never the identity or the owner.
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject& gameObject() const;
  Transform& transform() const;
  bool HasOwner() const { return owner_ != nullptr; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, on an object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool started() const { return started_; }

  // Hooks.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnDebugDraw(DebugDraw& /*draw*/) {}

  // Look-ups on the owning object (see GameObject).
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Timed routines.
  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string_view name, Routine routine);
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// Number of routines of this component still running (tests, debugging).
  int RunningRoutineCount() const;
  bool IsRoutineRunning(std::string_view name) const;

  // Scheduled calls on scaled game time.
  /// Calls `fn` once after `delay` seconds.
  void Schedule(std::string_view name, float delay, std::function<void()> fn);
  /// Calls `fn` after `delay` seconds, then every `interval` seconds (at most once a frame).
  void ScheduleRepeating(std::string_view name, float delay, float interval, std::function<void()> fn);
  void CancelScheduled(std::string_view name);
  void CancelAllScheduled();
  bool IsScheduled(std::string_view name) const;

 private:
  friend class Engine;
  friend class GameObject;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;      // OnCreate has run
  bool hookEnabled_ = false;  // OnEnable ran without a matching OnDisable
  bool started_ = false;
  bool startPending_ = false;
  bool destroyRequested_ = false;
  // Which of the per-frame hooks its class may have its own body for (see
  // HookMask): the frame skips the calls that would only reach the empty ones.
  unsigned char hooks_ = 0xff;
  std::size_t registryIndex_ = 0;
  std::uint64_t order_ = 0;       // when it was added: hooks run in this order
  // Place in each of the engine's lists of started components (see Engine::live_).
  std::size_t liveIndex_[4] = {~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0}};
};

}  // namespace marksman::platform

#include "platform/core/game_object.h"

namespace marksman::platform {

// Inline: asked of components in every frame, many times over.
inline GameObject& Component::gameObject() const {
  MK_ASSERT(owner_, "component used before it was added to an object: use GameObject::AddComponent");
  return *owner_;
}
inline Transform& Component::transform() const { return gameObject().transform(); }

inline bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyRequested_;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject().template GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject().template GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject().template GetComponentInParent<T>();
}

}  // namespace marksman::platform
