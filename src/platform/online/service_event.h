// Callbacks handed to service clients, safe to fire from another thread.
//
// A client (an ad network, the online services) calls back on its own worker
// thread or, through the engine's main-thread queue, on the main thread. The
// component that subscribed may go away meanwhile: a `CallbackGuard` it owns is
// revoked in its OnDestroy, and revoking waits for a callback that is running
// right now, so no callback ever reaches a destroyed component.
//
// Both types hold a recursive lock while the callback runs, so a callback may
// subscribe, clear or fire events of its own (a closed interstitial that builds
// the next one).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace marksman::platform {

/// Shared between an owner and the callbacks it hands out.
class CallbackGuard {
 public:
  /// Runs `fn` unless the guard was revoked. Any thread.
  template <class F>
  void Run(F&& fn) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (alive_) std::forward<F>(fn)();
  }
  /// From now on Run does nothing; waits for a Run in progress on another thread.
  void Revoke() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    alive_ = false;
  }
  bool alive() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return alive_;
  }

 private:
  mutable std::recursive_mutex mutex_;
  bool alive_ = true;
};

/// A single-subscriber event of a client object (a banner's loaded event, ...).
/// Setting a handler replaces the previous one, which is what "make sure the
/// manager is subscribed" needs: subscribing twice still calls once.
template <class... Args>
class ServiceEvent {
 public:
  ServiceEvent() = default;
  ServiceEvent(const ServiceEvent&) = delete;
  ServiceEvent& operator=(const ServiceEvent&) = delete;

  void Set(std::function<void(Args...)> handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handler_ = std::move(handler);
  }
  /// No handler from now on; waits for a call in progress on another thread.
  void Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handler_ = nullptr;
  }
  bool IsSet() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return static_cast<bool>(handler_);
  }
  /// Calls the handler, if any, on the calling thread.
  void Invoke(Args... args) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (handler_) handler_(args...);
  }

 private:
  mutable std::recursive_mutex mutex_;
  std::function<void(Args...)> handler_;
};

}  // namespace marksman::platform
