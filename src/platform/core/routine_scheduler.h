// The engine's timed routines and scheduled calls: who owns each, when it runs
// next, and how it stops. The engine resumes the routines and runs the due
// calls once a frame (after the every-frame hooks, calls first), and stops
// a component's routines and calls when the component is destroyed or its
// object deactivated.
//
// Routines and calls may start, stop or cancel others (or themselves) while
// they run: a running routine that is stopped is freed when it next
// suspends, and both lists are compacted only after their pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.h"

namespace marksman::platform {

class Component;

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // ------------------------------------------------------------ routines
  /// Runs `routine` at once up to its first wait, then once a frame in
  /// RunRoutines. The caller has checked that `owner` may start one.
  RoutineHandle Start(Component& owner, std::string_view name, Routine routine);
  /// Stops every routine of `owner` called `name`.
  void Stop(const Component& owner, std::string_view name);
  void Stop(const Component& owner, RoutineHandle handle);
  void StopAll(const Component& owner);
  /// Routines of `owner` that have not finished or been stopped.
  int RunningCount(const Component& owner) const;
  bool IsRunning(const Component& owner, std::string_view name) const;
  /// Routines of every owner that have not finished or been stopped.
  std::size_t Count() const;
  /// Resumes every waiting routine once, in the order they were started.
  void RunRoutines();

  // ------------------------------------------------------------ scheduled calls
  /// Calls `fn` at `now + delay` seconds of game time (a negative delay is 0),
  /// then every `interval` seconds; an interval below 0 calls it once. An
  /// interval from 0 to 0.001 s is raised to 0.001 s with a warning.
  void Schedule(Component& owner, std::string_view name, double now, double delay, double interval,
                std::function<void()> fn);
  void Cancel(const Component& owner, std::string_view name);
  void CancelAll(const Component& owner);
  bool IsScheduled(const Component& owner, std::string_view name) const;
  /// Runs the calls due at game time `now` whose objects are active; a call
  /// of an inactive object waits until it is active again.
  void RunScheduled(double now);

  /// Frees every routine and drops every call without running them (engine shutdown).
  void Clear();

 private:
  struct RoutineSlot {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::string name;
    std::uint64_t id = 0;
    bool running = false;
    bool stopped = false;
  };
  struct ScheduledCall {
    Component* owner = nullptr;
    std::string name;
    double next = 0.0;
    double interval = -1.0;  // below 0: once
    std::function<void()> fn;
    bool cancelled = false;
  };

  void FinishSlot(std::size_t index);
  void StopSlot(std::size_t index);

  std::vector<RoutineSlot> routines_;
  std::uint64_t nextRoutineId_ = 1;
  std::vector<ScheduledCall> scheduled_;
};

}  // namespace marksman::platform
