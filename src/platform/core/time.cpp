/*
 * Answers time queries from the current engine's TimeState and stores nothing of its own. During a
 * physics step Delta and Now switch to the fixed step and the physics clock, while SinceSceneLoad
 * stays on the frame's clock.
 */
#include "platform/core/time.h"

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {
TimeState& T() { return Engine::Current().time(); }
}  // namespace

float Time::Delta() { return T().inPhysicsStep ? kFixedStep : T().delta; }
float Time::UnscaledDelta() { return T().unscaledDelta; }
float Time::SmoothDelta() { return T().smoothDelta; }
float Time::Now() { return static_cast<float>(NowPrecise()); }
double Time::NowPrecise() { return T().inPhysicsStep ? T().fixedTime : T().time; }
float Time::RealNow() { return static_cast<float>(T().realTime); }
double Time::RealNowPrecise() { return T().realTime; }
// Subtracted as doubles and narrowed last, so a long session costs the small difference no
// precision.
float Time::SinceSceneLoad() { return static_cast<float>(T().time - T().sceneLoadTime); }
float Time::Scale() { return T().scale; }
std::uint64_t Time::FrameCount() { return T().frame; }

void Time::SetScale(float scale) {
  // Infinity fails this test too and becomes 0.
  if (!std::isfinite(scale) || scale < 0.0f) {
    LogWarning("time: time scale " + std::to_string(scale) + " is not allowed, using 0");
    scale = 0.0f;
  }
  T().scale = scale;
}

}  // namespace marksman::platform
