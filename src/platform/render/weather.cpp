#include "platform/render/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marksman::platform {

namespace {

// A particle's fixed random numbers in 0..1 from its index.
float Seed(std::uint32_t i, std::uint32_t k) {
  std::uint32_t x = i * 0x9E3779B1u ^ (k + 1u) * 0x85EBCA77u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<float>(x & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

// `v` brought into [0, size) by whole steps of `size`.
float Wrap(float v, float size) { return v - size * std::floor(v / size); }

}  // namespace

WeatherStyle StyleFor(EnvironmentLook::Weather weather) {
  WeatherStyle s;
  switch (weather) {
    case EnvironmentLook::Weather::None:
      break;
    case EnvironmentLook::Weather::Snow:
      s.velocity = {0.35f, -1.1f, 0.15f};
      s.sway = 0.45f;
      s.size = 0.022f;
      s.color = {1.0f, 1.0f, 1.0f, 0.9f};
      s.count = 2600;
      s.box = {34.0f, 16.0f, 34.0f};
      break;
    case EnvironmentLook::Weather::Rain:
      s.velocity = {0.8f, -9.0f, 0.3f};
      s.sway = 0.0f;
      s.size = 0.006f;
      s.streak = 0.045f;
      s.color = {0.78f, 0.82f, 0.9f, 0.45f};
      s.count = 3200;
      s.box = {30.0f, 18.0f, 30.0f};
      break;
    case EnvironmentLook::Weather::Dust:
      s.velocity = {1.3f, 0.05f, 0.4f};
      s.sway = 0.8f;
      s.size = 0.018f;
      s.color = {0.92f, 0.8f, 0.6f, 0.5f};
      s.count = 1400;
      s.box = {36.0f, 10.0f, 36.0f};
      break;
  }
  return s;
}

void PlaceWeatherParticles(const EnvironmentLook& look, const glm::vec3& eye, double time, std::vector<glm::vec4>& out) {
  out.clear();
  const WeatherStyle style = StyleFor(look.weather);
  const float density = std::clamp(look.weatherDensity, 0.0f, 1.0f);
  const int count = std::min(static_cast<int>(std::lround(static_cast<float>(style.count) * density)), kMaxWeatherParticles);
  if (count <= 0) return;
  // The box sits a little above the eye: flakes fall into the view from above.
  const glm::vec3 corner = eye - style.box * glm::vec3(0.5f, 0.4f, 0.5f);
  // Time wraps at a day so the floats keep their precision in a long run.
  const float t = static_cast<float>(std::fmod(time, 86400.0));
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    const glm::vec3 home(Seed(n, 0) * style.box.x, Seed(n, 1) * style.box.y, Seed(n, 2) * style.box.z);
    // Each falls at its own pace (0.75..1.25 of the style's) and sways on its own beat.
    const float pace = 0.75f + 0.5f * Seed(n, 3);
    const float phase = 6.2831853f * Seed(n, 4);
    const float beat = 0.6f + 0.8f * Seed(n, 5);
    glm::vec3 p = home + style.velocity * (pace * t);
    p.x += style.sway * std::sin(t * beat + phase);
    p.z += style.sway * std::cos(t * beat * 0.8f + phase);
    // Placed relative to the box's corner, then wrapped into the box.
    p -= corner;
    p = {Wrap(p.x, style.box.x), Wrap(p.y, style.box.y), Wrap(p.z, style.box.z)};
    const float size = style.size * (0.7f + 0.6f * Seed(n, 6));
    out.push_back(glm::vec4(corner + p, size));
  }
}

}  // namespace marksman::platform
