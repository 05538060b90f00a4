// The worker thread of a sandbox service back end.
//
// A real ad network or online service finishes its work on threads of its own
// and calls back there. The sandbox does the same: work is posted with a delay
// in seconds of the engine's real time, and the worker thread runs it once the
// main thread has released that moment (Advance, once a frame).
//
// In lockstep mode (the default) Advance waits until the worker has run every
// task that is due, so a headless run with the same inputs and seed replays
// exactly, while every callback still runs on the worker thread. Without
// lockstep the main thread goes on at once and the callbacks race with the
// frame, as on a phone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace marksman::platform {

class SandboxWorker {
 public:
  explicit SandboxWorker(bool lockstep = true);
  ~SandboxWorker();
  SandboxWorker(const SandboxWorker&) = delete;
  SandboxWorker& operator=(const SandboxWorker&) = delete;

  /// Runs `task` on the worker thread `delay` seconds (>= 0) of real time after
  /// the latest released moment; a delay of 0 runs at the next Advance, never at
  /// once. Any thread; tasks due at the same moment run in the order posted.
  void Post(double delay, std::function<void()> task);
  /// Main thread, once a frame: releases every task due at `now` (engine real
  /// seconds) and, in lockstep mode, waits until they and the tasks they post
  /// for the same moment have run.
  void Advance(double now);
  /// Waits until no released task is left (tests).
  void WaitIdle();
  /// Ends the thread after the task it is running; tasks not yet run are
  /// dropped, and later posts too. From any thread but the worker itself.
  void Stop();

  /// The latest released moment, engine real seconds.
  double now() const;
  bool lockstep() const { return lockstep_; }
  void SetLockstep(bool lockstep) { lockstep_ = lockstep; }
  /// True on the worker thread itself.
  bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  /// Tasks posted and not yet run (tests, overlay).
  std::size_t PendingCount() const;

 private:
  void Loop();
  bool HasDueLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::multimap<std::pair<double, std::uint64_t>, std::function<void()>> tasks_;
  std::uint64_t nextSeq_ = 0;
  double released_ = 0.0;
  bool busy_ = false;
  bool stop_ = false;
  bool lockstep_;
  std::thread thread_;  // last: starts after, and is joined before, the rest
};

}  // namespace marksman::platform
