// Timed routines: C++20 coroutines that a component starts and the engine
// resumes once a frame, after the every-frame hooks.
//
//   Routine Manger::WaitBullet(float time, int tryhit) {
//     co_await WaitSeconds{time};      // scaled game time; stands still at time scale 0
//     ...
//   }
//   StartRoutine("WaitBullet", WaitBullet(0.5f, 3));
//
// A routine runs at once up to its first wait. Every wait lasts at least until
// the next frame. A routine dies with its component, when its object is
// deactivated, or when stopped (all at once, by name or by handle). Awaiting a
// Routine runs it to its end before the caller goes on.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace marksman::platform {

enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Nested };

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;          ///< game or real time at which the wait ends
    std::uint64_t frame = 0;     ///< frame in which the routine suspended
    std::function<bool()> condition;
    std::coroutine_handle<promise_type> child;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy(handle_);
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(handle_); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  /// Destroys a routine frame and any routine it is awaiting.
  static void Destroy(Handle h);
  /// Resumes `h` (or the routine it awaits) if its wait is over. Returns true when done.
  static bool Step(Handle h);

  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  NestedAwaiter operator co_await() && { return NestedAwaiter{Release()}; }

 private:
  Handle handle_;
};

/// Waits `seconds` of scaled game time.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits `seconds` of real time, unaffected by the time scale.
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits one frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits until `condition` holds; tested once a frame, first on the next frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// Identifies one started routine, for stopping it.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace marksman::platform
