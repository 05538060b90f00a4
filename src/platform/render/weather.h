// Falling weather around the viewer: snow flakes, rain streaks or dust motes
// in a box that follows the camera, so the same few thousand particles fill
// whatever the camera (or the scope) looks at. Each particle keeps its own
// place in the box from a fixed seed and drifts with the weather's wind; a
// particle that leaves the box comes back in on the other side. The renderer
// draws them all in one blended, instanced draw of small quads.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/render/light.h"

namespace marksman::platform {

/// How one kind of weather falls and looks.
struct WeatherStyle {
  /// Metres per second every particle moves (gravity and wind together).
  glm::vec3 velocity{0.0f};
  /// Sideways wander, metres: each particle sways by up to this much.
  float sway = 0.0f;
  /// Half-size of a particle's quad, metres.
  float size = 0.02f;
  /// A rain streak's length as seconds of its fall (0: a round flake).
  float streak = 0.0f;
  /// Colour and opacity.
  glm::vec4 color{1.0f};
  /// Particles at `weatherDensity` 1 [Limit: <= kMaxWeatherParticles].
  int count = 0;
  /// The box's size around the camera, metres.
  glm::vec3 box{36.0f, 18.0f, 36.0f};
};

inline constexpr int kMaxWeatherParticles = 4000;

/// The style of `weather`; None has no particles.
WeatherStyle StyleFor(EnvironmentLook::Weather weather);

/// The particles of `look`'s weather at `time` seconds for a camera at
/// `eye`, into `out` (cleared first): centre (x, y, z, metres) and the
/// quad's half-size (w). As many as the style's count times the look's
/// density (0..1, clamped); none without weather.
void PlaceWeatherParticles(const EnvironmentLook& look, const glm::vec3& eye, double time, std::vector<glm::vec4>& out);

}  // namespace marksman::platform
