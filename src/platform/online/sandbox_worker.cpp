#include "platform/online/sandbox_worker.h"

#include <algorithm>

namespace marksman::platform {

namespace {
// Seconds: shorter than any frame, longer than rounding.
constexpr double kMinimumDelay = 1e-6;
}  // namespace

SandboxWorker::SandboxWorker(bool lockstep) : lockstep_(lockstep), thread_([this] { Loop(); }) {}

SandboxWorker::~SandboxWorker() {
  Stop();
  // Only reached on the worker itself if its owner let go from a task; the
  // thread then ends on its own after that task.
  if (thread_.joinable()) thread_.detach();
}

void SandboxWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  idle_.notify_all();
  if (thread_.joinable() && !OnWorkerThread()) thread_.join();
}

void SandboxWorker::Post(double delay, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    // A task is never due at the moment it was posted: a client never calls back
    // from inside the call that started the work.
    // Work posted from the main thread during a frame is due just after the
    // moment already released, so it runs at the next Advance; a continuation
    // posted by running work may follow it within the same moment.
    double due = released_ + std::max(delay, OnWorkerThread() ? 0.0 : kMinimumDelay);
    tasks_.emplace(std::make_pair(due, nextSeq_++), std::move(task));
  }
  wake_.notify_all();
}

bool SandboxWorker::HasDueLocked() const {
  return !tasks_.empty() && tasks_.begin()->first.first <= released_ + 1e-9;
}

void SandboxWorker::Advance(double now) {
  std::unique_lock<std::mutex> lock(mutex_);
  released_ = std::max(released_, now);
  if (!HasDueLocked()) return;
  wake_.notify_all();
  if (!lockstep_) return;
  idle_.wait(lock, [this] { return stop_ || (!busy_ && !HasDueLocked()); });
}

void SandboxWorker::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.notify_all();
  idle_.wait(lock, [this] { return stop_ || (!busy_ && !HasDueLocked()); });
}

double SandboxWorker::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return released_;
}

std::size_t SandboxWorker::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size() + (busy_ ? 1 : 0);
}

void SandboxWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || HasDueLocked(); });
    if (stop_) break;
    auto it = tasks_.begin();
    std::function<void()> task = std::move(it->second);
    tasks_.erase(it);
    busy_ = true;
    lock.unlock();
    task();
    task = nullptr;  // captured state goes on this thread, outside the lock
    lock.lock();
    busy_ = false;
    if (!HasDueLocked()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace marksman::platform
