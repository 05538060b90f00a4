// The asynchronous tasks of the online services' clients.
//
// A client starts work and hands back a Task; the caller attaches a
// continuation, which runs where the client runs its continuations (the
// sandbox: its worker thread) once the task has completed. The client completes
// the task; the caller only reads it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/assert.h"

namespace marksman::platform {

/// The result of a task that yields nothing.
struct Nothing {};

template <class T>
class Task {
 public:
  /// Where continuations run; posts a function to the client's thread.
  using Executor = std::function<void(std::function<void()>)>;

  Task() = default;
  /// A task not yet completed, whose continuations go to `executor`.
  static Task Pending(Executor executor) {
    Task t;
    t.state_ = std::make_shared<State>();
    t.state_->executor = std::move(executor);
    return t;
  }

  bool valid() const { return static_cast<bool>(state_); }
  bool IsCompleted() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->value.has_value();
  }
  /// The result; only once completed.
  T Result() const {
    MK_ASSERT(IsCompleted(), "Task::Result read before the task completed: use ContinueWith");
    std::lock_guard<std::mutex> lock(state_->mutex);
    return *state_->value;
  }

  /// Runs `fn(task)` on the client's thread once this task has completed (at
  /// once there if it already has). The returned task completes after `fn`.
  Task<Nothing> ContinueWith(std::function<void(const Task&)> fn) const {
    MK_ASSERT(state_, "ContinueWith on an empty task");
    auto next = Task<Nothing>::Pending(state_->executor);
    Continuation c{[fn = std::move(fn), next](const Task& done) {
      fn(done);
      next.Complete(Nothing{});
    }};
    bool done = false;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      done = state_->value.has_value();
      if (!done) state_->continuations.push_back(std::move(c));
    }
    if (done) Dispatch(*this, std::move(c));
    return next;
  }

  /// Client side: completes the task and sends its continuations on their way.
  void Complete(T value) const {
    MK_ASSERT(state_, "Complete on an empty task");
    std::vector<Continuation> list;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->value) return;  // completes once
      state_->value = std::move(value);
      list.swap(state_->continuations);
    }
    for (auto& c : list) Dispatch(*this, std::move(c));
  }

 private:
  template <class U>
  friend class Task;

  struct Continuation {
    std::function<void(const Task&)> fn;
  };
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    std::vector<Continuation> continuations;
    Executor executor;
  };

  static void Dispatch(const Task& self, Continuation c) {
    // The closure holds the task, not the state its continuations live in, so
    // a task that never completes leaves no cycle behind.
    auto run = [self, fn = std::move(c.fn)]() { fn(self); };
    if (self.state_->executor) {
      self.state_->executor(std::move(run));
    } else {
      run();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace marksman::platform
