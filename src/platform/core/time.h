// Game time and real time as the components see them.
//
// Scaled ("game") time stands still at time scale 0; real time never does.
// Inside physics-step hooks Delta() is the fixed step and Now() the physics clock.
#pragma once

#include <cstdint>

namespace marksman::platform {

/// Seconds of scaled time between two physics steps.
inline constexpr float kFixedStep = 0.02f;
/// A frame never counts as longer than this, however long it really took.
inline constexpr double kMaxFrameTime = 0.25;

struct TimeState {
  double time = 0.0;            ///< scaled seconds since start
  double realTime = 0.0;        ///< real seconds since start
  double fixedTime = 0.0;       ///< scaled seconds of physics stepped so far
  double sceneLoadTime = 0.0;   ///< scaled time at which the active scene loaded
  double physicsBacklog = 0.0;  ///< scaled time not yet stepped by physics
  float delta = 0.0f;
  float unscaledDelta = 0.0f;
  float smoothDelta = 1.0f / 60.0f;
  float scale = 1.0f;
  bool inPhysicsStep = false;
  std::uint64_t frame = 0;
};

class Time {
 public:
  /// Scaled seconds of this frame (the fixed step inside physics hooks).
  static float Delta();
  /// Real seconds of this frame.
  static float UnscaledDelta();
  /// Delta smoothed over recent frames.
  static float SmoothDelta();
  /// Scaled seconds since start (the physics clock inside physics hooks).
  static float Now();
  static double NowPrecise();
  /// Real seconds since start.
  static float RealNow();
  static double RealNowPrecise();
  /// Scaled seconds since the active scene loaded.
  static float SinceSceneLoad();
  static float Scale();
  /// Sets the time scale; negative or not-a-number values become 0 with a log line.
  static void SetScale(float scale);
  static float FixedStep() { return kFixedStep; }
  /// Frames completed since start.
  static std::uint64_t FrameCount();
};

}  // namespace marksman::platform
