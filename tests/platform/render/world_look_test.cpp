// What the renderer works out for the environment's look without a window:
// the world's noise (clouds, ground patches, ripples) and the weather's
// particles around the camera.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/light.h"
#include "platform/render/texture.h"
#include "platform/render/weather.h"

namespace marksman::platform {
namespace {

TEST(EnvironmentNoise, RepeatsEveryWholeStepAndEachChannelSpansTheWholeRange) {
  for (float u : {0.1f, 0.37f, 0.93f}) {
    // Noise repeats with period one, so u and u + 1 must agree; the 1e-4 leaves room for float
    // rounding of the larger argument.
    EXPECT_NEAR(TileableNoise(u, 0.2f, 4, 5, 3), TileableNoise(u + 1.0f, 0.2f, 4, 5, 3), 1e-4f);
    // Stepping back by two takes the argument below zero (0.37 becomes -1.63), so the period has
    // to hold for negative coordinates too.
    EXPECT_NEAR(TileableNoise(0.2f, u, 4, 5, 3), TileableNoise(0.2f, u - 2.0f, 4, 5, 3), 1e-4f);
  }
  const int size = 64;
  auto t = MakeEnvironmentNoiseTexture(size, 5);
  ASSERT_EQ(t->width(), size);
  for (int k = 0; k < 3; ++k) {
    int lo = 255;
    int hi = 0;
    long sum = 0;
    // Soft: neighbours differ little, also across the wrap from the last column to the first.
    int jump = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Texels are four bytes each, row by row, and k picks one of the first three. At x = 63
        // the neighbour's column is (63 + 1) % 64 = 0, which measures the seam.
        const int v = t->pixels()[static_cast<std::size_t>((y * size + x) * 4 + k)];
        const int next = t->pixels()[static_cast<std::size_t>((y * size + (x + 1) % size) * 4 + k)];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        jump = std::max(jump, std::abs(v - next));
      }
    }
    // Both ends are exact: a channel that only got down to 3 or up to 250 fails, while its mean
    // may lie anywhere from 88 to 168.
    EXPECT_EQ(lo, 0) << "channel " << k;
    EXPECT_EQ(hi, 255) << "channel " << k;
    EXPECT_NEAR(static_cast<double>(sum) / (size * size), 128.0, 40.0) << "channel " << k;
    EXPECT_LT(jump, 80) << "channel " << k;
  }
}

// The density goes in unclamped, so a case can ask for values outside 0..1.
EnvironmentLook Weather(EnvironmentLook::Weather kind, float density) {
  EnvironmentLook look;
  look.weather = kind;
  look.weatherDensity = density;
  return look;
}

TEST(WeatherParticles, AsManyAsTheDensityAsksNoneWithoutWeatherAndAllInsideTheBoxAroundTheCamera) {
  using W = EnvironmentLook::Weather;
  std::vector<glm::vec4> p;
  PlaceWeatherParticles(Weather(W::None, 1.0f), {}, 3.0, p);
  EXPECT_TRUE(p.empty());
  PlaceWeatherParticles(Weather(W::Snow, 0.0f), {}, 3.0, p);
  EXPECT_TRUE(p.empty());
  struct Case {
    W kind;
    float density;
    glm::vec3 eye;
    double time;
  };
  for (const Case& c : {Case{W::Snow, 1.0f, {0, 1.7f, 0}, 0.0}, Case{W::Rain, 0.5f, {120, 3, -40}, 77.5},
                        Case{W::Dust, 2.0f, {-5, 0, 900}, 86399.0}, Case{W::Snow, -1.0f, {}, 1.0}}) {
    const WeatherStyle style = StyleFor(c.kind);
    // The same vector serves every case, so the count below holds only if a call replaces the
    // previous particles instead of adding to them.
    PlaceWeatherParticles(Weather(c.kind, c.density), c.eye, c.time, p);
    // A density of 2 counts as 1 and -1 counts as 0; the tolerance of one particle below absorbs
    // the rounding of a fractional share.
    const float share = std::clamp(c.density, 0.0f, 1.0f);
    EXPECT_NEAR(static_cast<float>(p.size()), static_cast<float>(style.count) * share, 1.0f);
    EXPECT_LE(static_cast<int>(p.size()), kMaxWeatherParticles);
    // The box is centred on the eye in X and Z but has 0.4 of its height below it: a box 10 m high
    // would reach from 4 m under the eye to 6 m over it.
    const glm::vec3 lo = c.eye - style.box * glm::vec3(0.5f, 0.4f, 0.5f);
    for (const glm::vec4& q : p) {
      ASSERT_GE(q.x, lo.x - 1e-3f);
      ASSERT_LE(q.x, lo.x + style.box.x + 1e-3f);
      ASSERT_GE(q.y, lo.y - 1e-3f);
      ASSERT_LE(q.y, lo.y + style.box.y + 1e-3f);
      ASSERT_GE(q.z, lo.z - 1e-3f);
      ASSERT_LE(q.z, lo.z + style.box.z + 1e-3f);
      ASSERT_GT(q.w, 0.0f);
    }
  }
}

TEST(WeatherParticles, FallWithTheWeatherAndStayPutInTheWorldAsTheCameraMoves) {
  using W = EnvironmentLook::Weather;
  const EnvironmentLook rain = Weather(W::Rain, 1.0f);
  const WeatherStyle style = StyleFor(W::Rain);
  std::vector<glm::vec4> a;
  std::vector<glm::vec4> b;
  PlaceWeatherParticles(rain, {}, 10.0, a);
  PlaceWeatherParticles(rain, {}, 10.05, b);
  ASSERT_EQ(a.size(), b.size());
  std::size_t falling = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparing by index relies on particle i being the same one in both calls. Falling makes dy
    // negative, so the 0.7 bound is the upper one: at -10 m/s, 0.05 s gives -0.35 down to -0.65.
    const float dy = b[i].y - a[i].y;
    // Each at 0.75..1.25 of the style's pace; a few wrapped back to the top.
    if (dy <= style.velocity.y * 0.05f * 0.7f && dy >= style.velocity.y * 0.05f * 1.3f) ++falling;
  }
  EXPECT_GT(falling, a.size() * 9 / 10);

  // Moved a metre along X: a particle away from the box's edges is where it was.
  PlaceWeatherParticles(rain, {1.0f, 0.0f, 0.0f}, 10.0, b);
  // West edge of the box for the camera at the origin. Moving the eye 1 m along X carries
  // particles within 1 m of this edge over to the far side, so the 2 m margin leaves them out.
  const float west = -style.box.x * 0.5f;
  std::size_t inner = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x < west + 2.0f || a[i].x > -west - 2.0f) continue;
    ++inner;
    EXPECT_NEAR(glm::distance(glm::vec3(a[i]), glm::vec3(b[i])), 0.0f, 1e-3f) << i;
  }
  // Keeps the loop from passing by having skipped nearly everything.
  EXPECT_GT(inner, a.size() / 2);
}

}  // namespace
}  // namespace marksman::platform
