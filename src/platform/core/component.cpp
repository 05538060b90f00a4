/*
 * Passes a component's routine and scheduling calls to the engine current on the calling thread,
 * naming the component as their owner so they can later be stopped or counted by it.
 * Engine::Current asserts, so these calls need a running engine.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"

namespace marksman::platform {

// Without an owner only the flag changes, and the engine reads it when the component is attached.
// With one, the sync may run OnCreate, OnEnable or OnDisable before this returns.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->NoteLayoutChange(false);
  if (owner_) Engine::Current().SyncComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return StartRoutine("", std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string_view name, Routine routine) {
  return Engine::Current().StartRoutine(*this, name, std::move(routine));
}

void Component::StopRoutine(std::string_view name) { Engine::Current().StopRoutines(*this, name); }
void Component::StopRoutine(RoutineHandle handle) { Engine::Current().StopRoutine(*this, handle); }
void Component::StopAllRoutines() { Engine::Current().StopAllRoutines(*this); }
int Component::RunningRoutineCount() const { return Engine::Current().RunningRoutineCount(*this); }
bool Component::IsRoutineRunning(std::string_view name) const {
  return Engine::Current().IsRoutineRunning(*this, name);
}

void Component::Schedule(std::string_view name, float delay, std::function<void()> fn) {
  // The negative interval marks a call that does not repeat.
  Engine::Current().Schedule(*this, name, delay, -1.0, std::move(fn));
}

void Component::ScheduleRepeating(std::string_view name, float delay, float interval,
                                  std::function<void()> fn) {
  Engine::Current().Schedule(*this, name, delay, interval, std::move(fn));
}

void Component::CancelScheduled(std::string_view name) { Engine::Current().CancelScheduled(*this, name); }
void Component::CancelAllScheduled() { Engine::Current().CancelAllScheduled(*this); }
bool Component::IsScheduled(std::string_view name) const {
  return Engine::Current().IsScheduled(*this, name);
}

}  // namespace marksman::platform
