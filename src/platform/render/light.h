// The scene's light: one directional light (the sun), and the environment's
// look: ambient light, distance fog and the sky gradient. Each environment
// of the game carries its own RenderEnvironment on its root object, so
// switching the environment on changes the look with it.
#pragma once

#include <functional>
#include <vector>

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

  /// Clouds in the sky: 0 a clear sky, 1 overcast.
  float cloudCover = 0.0f;
  glm::vec3 cloudColor{1.0f, 1.0f, 1.0f};
  /// A second ground colour mixed in by large patches of noise, so the ground
  /// varies instead of repeating; `groundVariation` 0 keeps one colour.
  glm::vec3 groundAlt{0.35f, 0.36f, 0.33f};
  float groundVariation = 0.0f;
  /// 0 full day, 1 dusk: how far the light has gone down. Lamps glow and the
  /// sky's sun sits low as it rises.
  float dusk = 0.0f;
  /// Falling particles around the viewer, and how thick they fall (0..1).
  enum class Weather { None, Snow, Rain, Dust };
  Weather weather = Weather::None;
  float weatherDensity = 0.5f;
  /// Open water: a surface at `waterLevel` metres that moves, drawn where it
  /// lies above the ground.
  bool water = false;
  float waterLevel = 0.0f;
  glm::vec3 waterColor{0.15f, 0.3f, 0.38f};
  /// Walled water: rectangles x0, z0, x1, z1 (metres, x0 < x1, z0 < z1)
  /// whose union is the water inside quay walls; it lies darker along its
  /// edges, in the walls' shade. The first 12 are drawn with; empty is open
  /// water with no walls.
  std::vector<glm::vec4> waterWalls;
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
