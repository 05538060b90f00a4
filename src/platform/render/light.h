// The scene's light: one directional light (the sun), and the environment's
// look: ambient light, distance fog and the sky gradient. Each environment
// of the game carries its own RenderEnvironment on its root object, so
// switching the environment on changes the look with it.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

/// A directional light shining along its object's forward (+Z).
class Light : public Component {
 public:
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  /// Multiplies the colour, 0..8; 1 is full sunlight.
  float intensity = 1.0f;

  void OnEnable() override;
  void OnDisable() override;
  /// The light drawn with: the most recently enabled active light, or nullptr.
  static Light* Active();
};

struct EnvironmentLook {
  /// Light that reaches every surface from all around.
  glm::vec3 ambient{0.42f, 0.45f, 0.52f};
  bool fog = true;
  glm::vec3 fogColor{0.72f, 0.8f, 0.88f};
  float fogStart = 40.0f;   ///< metres from the camera where fog begins
  float fogEnd = 300.0f;    ///< metres where it hides everything
  glm::vec3 skyTop{0.28f, 0.5f, 0.85f};
  glm::vec3 skyHorizon{0.72f, 0.8f, 0.88f};
  glm::vec3 ground{0.35f, 0.36f, 0.33f};
  /// Sun disc drawn in the sky in the light's direction.
  bool sun = true;
  /// The ground's height in metres at world x, z, where the sun's shadows
  /// fall; empty lays each shadow at the foot of what casts it.
  std::function<float(float, float)> groundHeight;
};

class RenderEnvironment : public Component {
 public:
  EnvironmentLook look;

  void OnEnable() override;
  void OnDisable() override;
  /// The look drawn with: the most recently enabled active environment's, else the defaults.
  static const EnvironmentLook& Current();
};

}  // namespace marksman::platform
