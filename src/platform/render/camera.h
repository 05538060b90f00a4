// A camera on a scene object: perspective projection looking along the
// object's forward (+Z), what it clears to, which layers it sees and when
// it draws. Cameras draw in order of `depth`, lowest first: the weapon
// camera (depth 1, clearing depth only, seeing the weapon layer) draws over
// the main camera (depth 0).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

enum class CameraClear {
  Sky,         ///< the scene's sky gradient (see RenderEnvironment)
  SolidColor,  ///< backgroundColor
  DepthOnly,   ///< keeps the colour of cameras drawn before, clears depth
  Nothing,
};

/// A ray from the camera into the world.
struct ViewRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit length
  glm::vec3 At(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  /// Vertical field of view in degrees, 1..179; the scope zoom narrows it.
  float fieldOfView = 60.0f;
  float nearClip = 0.1f;   ///< metres, > 0
  float farClip = 1000.0f; ///< metres, > nearClip
  CameraClear clearFlags = CameraClear::Sky;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  /// Bit n set: objects on layer n are drawn.
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  /// Draw order among cameras, lowest first.
  float depth = 0.0f;
  /// Part of the window drawn into, in 0..1 of its width and height from the bottom left.
  glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};

  void OnEnable() override;
  void OnDisable() override;

  /// The camera of the object tagged "MainCamera" if one is active, else the
  /// active camera drawn first; nullptr if none.
  static Camera* Main();

  /// Width over height of the part of the screen this camera draws into.
  float Aspect() const;
  /// World to view space, in GL's convention (looking down -Z).
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  glm::mat4 ViewProjection() const { return ProjectionMatrix(Aspect()) * ViewMatrix(); }

  /// The ray through a point of the screen in window pixels (origin bottom left).
  ViewRay ScreenPointToRay(const glm::vec2& screen) const;
  /// The ray through a point of the view in 0..1 (0.5, 0.5 is the centre).
  ViewRay ViewportPointToRay(const glm::vec2& viewportPoint) const;
  /// Window pixels (origin bottom left) of a world point; z is its distance in
  /// front of the camera (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
};

}  // namespace marksman::platform
