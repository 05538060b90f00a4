/*
 * Decides when a suspended coroutine may go on, and resumes it. Awaiting a timed wait stores its
 * kind, end and current frame in the promise; Step checks them with WaitOver later. A parent's
 * promise owns the routine it awaits, and Step descends to the innermost one, so only the
 * outermost handle needs stepping.
 */
#include "platform/core/routine.h"

#include "platform/core/engine.h"

namespace marksman::platform {

namespace {
// Every wait lasts at least until the next frame; a tiny allowance keeps a
// wait of 0.5 s from slipping a frame to rounding.
constexpr double kTimeEpsilon = 1e-6;

bool WaitOver(const Routine::promise_type& p, const TimeState& t) {
  // Even a wait of 0 seconds begun in frame 10 cannot end before frame 11.
  if (t.frame <= p.frame) return false;
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::GameSeconds:
      return t.time + kTimeEpsilon >= p.until;
    case WaitKind::RealSeconds:
      return t.realTime + kTimeEpsilon >= p.until;
    case WaitKind::Until:
      return !p.condition || p.condition();
    case WaitKind::Nested:
      return false;
  }
  return true;
}

void Suspend(Routine::Handle h, WaitKind kind, double until) {
  auto& p = h.promise();
  p.wait = kind;
  p.until = until;
  p.frame = Engine::Current().time().frame;
}
}  // namespace

void Routine::Destroy(Handle h) {
  if (!h) return;
  if (h.promise().child) Destroy(h.promise().child);
  h.destroy();
}

bool Routine::Step(Handle h) {
  auto& p = h.promise();
  if (p.wait == WaitKind::Nested) {
    if (!Step(p.child)) return false;
    // The child is freed and forgotten first, because the parent may await another routine as soon
    // as it resumes, in this same step.
    Destroy(p.child);
    p.child = {};
    p.wait = WaitKind::None;
    h.resume();
    return h.done();
  }
  if (!WaitOver(p, Engine::Current().time())) return false;
  p.wait = WaitKind::None;
  // Cleared before resuming, since the routine may store its next condition during the resume.
  p.condition = nullptr;
  h.resume();
  return h.done();
}

bool Routine::NestedAwaiter::await_suspend(Handle parent) {
  child.resume();
  if (child.done()) {
    Destroy(child);
    child = {};
    return false;  // the nested routine ended without waiting: go straight on
  }
  auto& p = parent.promise();
  // Ownership passes to the parent's promise, so destroying the parent also frees the child.
  p.child = std::exchange(child, {});
  p.wait = WaitKind::Nested;
  p.frame = Engine::Current().time().frame;
  return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  Suspend(h, WaitKind::GameSeconds, Engine::Current().time().time + seconds);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  Suspend(h, WaitKind::RealSeconds, Engine::Current().time().realTime + seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const { Suspend(h, WaitKind::NextFrame, 0.0); }

void WaitUntil::await_suspend(Routine::Handle h) {
  Suspend(h, WaitKind::Until, 0.0);
  h.promise().condition = std::move(condition);
}

}  // namespace marksman::platform
