/*
 * Keeps started routines and scheduled calls in two vectors and advances each list in its own
 * pass. Code run from a pass may add, stop or cancel entries in the list being walked, so the
 * passes go by index up to a length fixed at the start, and erase only after the loop. Stopping a
 * routine frees its coroutine frame unless it is running, but its emptied slot stays until the
 * next erase; cancelling a call only marks it.
 */
#include "platform/core/routine_scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  for (auto& slot : routines_) {
    if (slot.handle) Routine::Destroy(slot.handle);
  }
  routines_.clear();
  scheduled_.clear();
}

// ---------------------------------------------------------------- routines

RoutineHandle RoutineScheduler::Start(Component& owner, std::string_view name, Routine routine) {
  RoutineSlot slot;
  slot.handle = routine.Release();
  slot.owner = &owner;
  slot.name = std::string(name);
  // Ids start at 1 and count up, which leaves 0 to mean "no routine" in a RoutineHandle.
  slot.id = nextRoutineId_++;
  // Set before the first resume, so a routine that stops itself is only marked; destroying a
  // coroutine that is executing is undefined behaviour.
  slot.running = true;
  const std::uint64_t id = slot.id;
  routines_.push_back(std::move(slot));
  std::size_t index = routines_.size() - 1;
  // Runs at once up to its first wait.
  Routine::Handle h = routines_[index].handle;
  h.resume();
  // Nested starts may have moved the list; find the slot again.
  if (index >= routines_.size() || routines_[index].id != id) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [id](const RoutineSlot& s) { return s.id == id; });
    index = static_cast<std::size_t>(it - routines_.begin());
  }
  routines_[index].running = false;
  // The id is returned even if the routine ended before its first wait; stopping it later finds no
  // live handle and does nothing.
  if (h.done() || routines_[index].stopped) FinishSlot(index);
  return RoutineHandle{id};
}

void RoutineScheduler::RunRoutines() {
  // A routine started during this pass lies beyond n. It has already run to its first wait and is
  // first stepped in the next pass.
  for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
    if (!routines_[i].handle || routines_[i].stopped) continue;
    routines_[i].running = true;
    bool done = Routine::Step(routines_[i].handle);
    routines_[i].running = false;
    if (done || routines_[i].stopped) FinishSlot(i);
  }
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.handle; });
}

void RoutineScheduler::FinishSlot(std::size_t index) {
  RoutineSlot& slot = routines_[index];
  if (!slot.handle) return;
  // Emptied before the frame is destroyed, so that a destructor in the routine that reaches the
  // scheduler cannot free it twice. An empty handle also marks the slot for erasing.
  Routine::Handle h = std::exchange(slot.handle, {});
  Routine::Destroy(h);
}

void RoutineScheduler::StopSlot(std::size_t index) {
  RoutineSlot& slot = routines_[index];
  if (!slot.handle || slot.stopped) return;
  slot.stopped = true;
  // A routine that is running right now (it stopped itself, or the routine that
  // started it did) is freed when it next suspends.
  if (!slot.running) FinishSlot(index);
}

void RoutineScheduler::Stop(const Component& owner, std::string_view name) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].owner == &owner && routines_[i].name == name) StopSlot(i);
  }
}

void RoutineScheduler::Stop(const Component& owner, RoutineHandle handle) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].owner == &owner && routines_[i].id == handle.id) StopSlot(i);
  }
}

void RoutineScheduler::StopAll(const Component& owner) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].owner == &owner) StopSlot(i);
  }
}

int RoutineScheduler::RunningCount(const Component& owner) const {
  int n = 0;
  for (const auto& s : routines_) {
    // A routine stopped while still running keeps its handle until it suspends, but no longer
    // counts.
    if (s.owner == &owner && s.handle && !s.stopped) ++n;
  }
  return n;
}

bool RoutineScheduler::IsRunning(const Component& owner, std::string_view name) const {
  for (const auto& s : routines_) {
    if (s.owner == &owner && s.handle && !s.stopped && s.name == name) return true;
  }
  return false;
}

std::size_t RoutineScheduler::Count() const {
  std::size_t n = 0;
  for (const auto& s : routines_) {
    if (s.handle && !s.stopped) ++n;
  }
  return n;
}

// ---------------------------------------------------------------- scheduled calls

void RoutineScheduler::Schedule(Component& owner, std::string_view name, double now, double delay, double interval,
                                std::function<void()> fn) {
  // A negative interval passes through untouched, because RunScheduled reads it as "call once".
  if (interval >= 0.0 && interval < 0.001) {
    LogWarning("scheduled call \"" + std::string(name) + "\": interval " + std::to_string(interval) +
               " s is too short, using 0.001 s");
    interval = 0.001;
  }
  ScheduledCall call;
  call.owner = &owner;
  call.name = std::string(name);
  call.next = now + std::max(0.0, delay);
  call.interval = interval;
  call.fn = std::move(fn);
  scheduled_.push_back(std::move(call));
}

void RoutineScheduler::RunScheduled(double now) {
  for (std::size_t i = 0, n = scheduled_.size(); i < n; ++i) {
    // The allowance lets a call due at 2.0 run at 1.9999995 instead of a frame later.
    if (scheduled_[i].cancelled || now + kTimeEpsilon < scheduled_[i].next) continue;
    Component* owner = scheduled_[i].owner;
    // A call of an inactive object waits until the object is active again.
    if (!owner->gameObject().activeInHierarchy()) continue;
    // The call may schedule or cancel others, so the list can move under it.
    std::function<void()> fn = std::move(scheduled_[i].fn);
    if (scheduled_[i].interval < 0.0) {
      // Marked before fn runs, so from inside a one-time call IsScheduled no longer counts this
      // entry.
      scheduled_[i].cancelled = true;
    } else {
      scheduled_[i].next += scheduled_[i].interval;
      // Missed repeats are dropped, not made up. With next 1.0 and interval 0.5, a run at 1.2 sets
      // next to 1.5, which keeps the beat; a run at 3.2 also gets 1.5, which is already past, so
      // next becomes 3.7.
      if (scheduled_[i].next + kTimeEpsilon < now) scheduled_[i].next = now + scheduled_[i].interval;
    }
    fn();
    // Looked up by index again, as fn may have grown the vector. If fn cancelled its own entry,
    // the function is not given back and the entry is erased below.
    if (!scheduled_[i].cancelled) scheduled_[i].fn = std::move(fn);
  }
  std::erase_if(scheduled_, [](const ScheduledCall& c) { return c.cancelled; });
}

void RoutineScheduler::Cancel(const Component& owner, std::string_view name) {
  for (auto& c : scheduled_) {
    // Only marked, since this may be called from within RunScheduled; the entry goes when a pass
    // ends.
    if (c.owner == &owner && c.name == name) c.cancelled = true;
  }
}

void RoutineScheduler::CancelAll(const Component& owner) {
  for (auto& c : scheduled_) {
    if (c.owner == &owner) c.cancelled = true;
  }
}

bool RoutineScheduler::IsScheduled(const Component& owner, std::string_view name) const {
  for (const auto& c : scheduled_) {
    if (c.owner == &owner && c.name == name && !c.cancelled) return true;
  }
  return false;
}

}  // namespace marksman::platform
