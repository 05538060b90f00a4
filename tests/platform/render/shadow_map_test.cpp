// The sun's shadow map is fitted to the range, sized in whole steps and
// moved in whole texels: these pin down what keeps its shadows still.
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "platform/render/shadow_map.h"

namespace marksman::platform {
namespace {

ShadowBounds Range(glm::vec3 min, glm::vec3 max) {
  ShadowBounds b;
  b.min = min;
  b.max = max;
  return b;
}

glm::vec3 Lookup(const ShadowMapFit& fit, const glm::vec3& world) {
  const glm::vec4 p = fit.lookup * glm::vec4(world, 1.0f);
  return glm::vec3(p) / p.w;
}

TEST(ShadowMapFit, CoversTheRangeInsideItsBorderAndNearerTheSunIsShallower) {
  const ShadowMapDef def;
  const ShadowBounds range = Range({-12.0f, 0.0f, -6.0f}, {20.0f, 3.0f, 40.0f});
  const glm::vec3 sun(-0.4f, -0.8f, 0.45f);
  const ShadowMapFit fit = FitShadowMap(range, sun, def);
  ASSERT_TRUE(fit.valid);
  const float border = 1.0f / static_cast<float>(def.size);
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner((c & 1) ? range.max.x : range.min.x, (c & 2) ? range.max.y : range.min.y,
                           (c & 4) ? range.max.z : range.min.z);
    const glm::vec3 t = Lookup(fit, corner);
    EXPECT_GE(t.x, border);
    EXPECT_LE(t.x, 1.0f - border);
    EXPECT_GE(t.y, border);
    EXPECT_LE(t.y, 1.0f - border);
    EXPECT_GT(t.z, 0.0f);
    EXPECT_LT(t.z, 1.0f);
    EXPECT_TRUE(InsideShadowMap(fit, corner, 0.0f));
  }
  // A point and the one a metre back along the light: same texel, deeper.
  const glm::vec3 p(3.0f, 1.0f, 10.0f);
  const glm::vec3 a = Lookup(fit, p);
  const glm::vec3 b = Lookup(fit, p + glm::normalize(sun));
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_GT(b.z, a.z);
  // A texel covers what the covered extents over the inner texels say.
  EXPECT_NEAR(fit.texel.x, fit.halfExtent.x * 2.0f / static_cast<float>(def.size - 2), 1e-6f);
  EXPECT_FALSE(InsideShadowMap(fit, {400.0f, 0.0f, 400.0f}, 1.0f));
  EXPECT_FALSE(TouchesShadowMap(fit, {400.0f, 0.0f, 400.0f}, 1.0f));
  // A ground chunk reaching over the edge is partly covered: touched, not inside.
  const glm::vec3 edge = range.max + glm::vec3(20.0f, 0.0f, 20.0f);
  EXPECT_TRUE(TouchesShadowMap(fit, edge, 60.0f));
  EXPECT_FALSE(InsideShadowMap(fit, edge, 60.0f));
}

TEST(ShadowMapFit, ARangeThatMovesLessThanAStepKeepsItsSizeAndItsTexelsWhereTheyLay) {
  const ShadowMapDef def;
  const glm::vec3 sun(0.3f, -0.85f, 0.4f);
  const ShadowMapFit a = FitShadowMap(Range({-10.0f, 0.0f, 0.0f}, {10.0f, 2.0f, 30.0f}), sun, def);
  // A target swinging half a metre out widens the box a little.
  const ShadowMapFit b = FitShadowMap(Range({-10.5f, 0.0f, 0.0f}, {10.3f, 2.0f, 30.2f}), sun, def);
  ASSERT_TRUE(a.valid && b.valid);
  EXPECT_EQ(a.halfExtent, b.halfExtent);
  // A world point falls at the same place within its texel in both: the
  // map moved by whole texels, so the shadows' edges do not crawl.
  const glm::vec3 p(1.234f, 0.5f, 12.345f);
  const float size = static_cast<float>(def.size);
  const glm::vec2 ta = glm::vec2(Lookup(a, p)) * size;
  const glm::vec2 tb = glm::vec2(Lookup(b, p)) * size;
  const glm::vec2 shift = ta - tb;
  EXPECT_NEAR(shift.x, std::round(shift.x), 2e-3f);
  EXPECT_NEAR(shift.y, std::round(shift.y), 2e-3f);
  // The same box gives the same map.
  const ShadowMapFit again = FitShadowMap(Range({-10.0f, 0.0f, 0.0f}, {10.0f, 2.0f, 30.0f}), sun, def);
  EXPECT_EQ(again.lookup, a.lookup);
}

TEST(ShadowMapFit, NoMapWithoutARangeOrWithTheSunAtOrUnderTheHorizonAndAHugeRangeIsCapped) {
  const ShadowMapDef def;
  EXPECT_FALSE(FitShadowMap(ShadowBounds{}, {0.3f, -0.8f, 0.4f}, def).valid);
  const ShadowBounds range = Range({-5.0f, 0.0f, -5.0f}, {5.0f, 2.0f, 5.0f});
  EXPECT_FALSE(FitShadowMap(range, {1.0f, 0.0f, 0.0f}, def).valid);
  EXPECT_FALSE(FitShadowMap(range, {0.3f, 0.5f, 0.4f}, def).valid);
  EXPECT_FALSE(FitShadowMap(range, {0.0f, 0.0f, 0.0f}, def).valid);
  // Straight down works too (the light's frame needs another up).
  EXPECT_TRUE(FitShadowMap(range, {0.0f, -1.0f, 0.0f}, def).valid);
  const ShadowMapFit huge = FitShadowMap(Range({-900.0f, 0.0f, -900.0f}, {900.0f, 5.0f, 900.0f}), {0.3f, -0.8f, 0.4f}, def);
  ASSERT_TRUE(huge.valid);
  EXPECT_LE(huge.halfExtent.x, def.maxHalfExtent + def.step);
  EXPECT_LE(huge.halfExtent.y, def.maxHalfExtent + def.step);
}

// The finer map around the eye: the same light and depth as the range's (a
// point's depth reads the same in both), finer texels, in whole texels of
// its own; it stays put while the eye sways within a step, follows it when
// the player walks, and is left out where it could be no finer.
TEST(ShadowMapFit, TheFinerMapAroundTheEyeSharesTheRangesDepthAndHoldsWhileTheEyeSways) {
  const ShadowMapDef def;
  const glm::vec3 sun(-0.4f, -0.8f, 0.45f);
  const ShadowMapFit range = FitShadowMap(Range({-30.0f, 0.0f, -6.0f}, {30.0f, 3.0f, 90.0f}), sun, def);
  ASSERT_TRUE(range.valid);
  const glm::vec3 eye(1.3f, 1.6f, -0.7f);
  const ShadowMapFit near = FitNearShadowMap(range, ShadowMapFit{}, eye, def);
  ASSERT_TRUE(near.valid);
  EXPECT_EQ(near.halfExtent, glm::vec2(def.nearHalfExtent));
  EXPECT_LT(near.texel.x * 4.0f, range.texel.x);
  // The bench in front of the eye lies inside it, and reads the same depth.
  const glm::vec3 bench = eye + glm::vec3(0.3f, -0.8f, 1.2f);
  EXPECT_TRUE(InsideShadowMap(near, bench, 1.0f));
  EXPECT_NEAR(Lookup(near, bench).z, Lookup(range, bench).z, 1e-5f);
  const float size = static_cast<float>(def.size);
  const auto texelAt = [&](const ShadowMapFit& fit, const glm::vec3& p) {
    return glm::vec2(Lookup(fit, p)) * size;
  };
  // Swaying a few centimetres keeps the same map, matrix for matrix.
  const ShadowMapFit swayed = FitNearShadowMap(range, near, eye + glm::vec3(0.05f, -0.02f, 0.04f), def);
  EXPECT_EQ(swayed.viewProj, near.viewProj);
  // Walking ten metres moves it by whole texels, so a still shadow's edge stays where it lay.
  const glm::vec3 walked = eye + glm::vec3(10.0f, 0.0f, 0.0f);
  const ShadowMapFit moved = FitNearShadowMap(range, near, walked, def);
  ASSERT_TRUE(moved.valid);
  EXPECT_NE(moved.viewProj, near.viewProj);
  EXPECT_TRUE(InsideShadowMap(moved, walked, 1.0f));
  const glm::vec3 crate = walked + glm::vec3(-2.0f, -1.0f, 3.0f);
  const glm::vec2 shift = texelAt(near, crate) - texelAt(moved, crate);
  EXPECT_NEAR(shift.x, std::round(shift.x), 2e-3f);
  EXPECT_NEAR(shift.y, std::round(shift.y), 2e-3f);
  // A new sun or new depth gives a new map even with the eye still.
  const ShadowMapFit turned = FitShadowMap(Range({-30.0f, 0.0f, -6.0f}, {30.0f, 3.0f, 90.0f}), {-0.5f, -0.7f, 0.4f}, def);
  EXPECT_NE(FitNearShadowMap(turned, near, eye, def).viewProj, near.viewProj);
  // Off, as wide as the range's, or without a range: none.
  ShadowMapDef off = def;
  off.nearHalfExtent = 0.0f;
  EXPECT_FALSE(FitNearShadowMap(range, ShadowMapFit{}, eye, off).valid);
  off.nearHalfExtent = range.halfExtent.x;
  EXPECT_FALSE(FitNearShadowMap(range, ShadowMapFit{}, eye, off).valid);
  EXPECT_FALSE(FitNearShadowMap(ShadowMapFit{}, ShadowMapFit{}, eye, def).valid);
}

// People walking about the range move the casters' box across a step: the
// map drawn last is kept while it still covers the box under the same sun,
// and given up when the box leaves it, the sun turns or the box shrinks to
// less than half of it.
TEST(ShadowMapFit, TheMapDrawnLastIsHeldWhileItCoversTheCasters) {
  const ShadowMapDef def;
  const glm::vec3 sun(-0.4f, -0.8f, 0.45f);
  const ShadowBounds range = Range({-12.0f, 0.0f, -6.0f}, {20.0f, 3.0f, 40.0f});
  const ShadowMapFit held = FitShadowMap(range, sun, def);
  ASSERT_TRUE(held.valid);
  const auto kept = [&](const ShadowBounds& next, const glm::vec3& light) {
    const ShadowMapFit fitted = FitShadowMap(next, light, def);
    return HoldShadowMap(held, fitted, next).viewProj == held.viewProj;
  };
  // A guard a metre past the old box's side: the fitted map would move, the held one still covers him.
  EXPECT_TRUE(kept(Range({-13.0f, 0.0f, -6.0f}, {20.0f, 3.0f, 40.0f}), sun));
  EXPECT_TRUE(kept(Range({-8.0f, 0.0f, -2.0f}, {16.0f, 3.0f, 30.0f}), sun));
  EXPECT_FALSE(kept(Range({-40.0f, 0.0f, -6.0f}, {20.0f, 3.0f, 40.0f}), sun));
  EXPECT_FALSE(kept(range, {-0.5f, -0.7f, 0.45f}));
  EXPECT_FALSE(kept(Range({0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 4.0f}), sun));
  // Nothing held yet: the fitted map.
  const ShadowMapFit fitted = FitShadowMap(range, sun, def);
  EXPECT_EQ(HoldShadowMap(ShadowMapFit{}, fitted, range).viewProj, fitted.viewProj);
}

// The texels a moving caster's depth lies in: its ball seen along the light,
// padded, clamped to the map; nothing for a ball wholly off the map.
TEST(ShadowMapFit, AMovingCastersTexelsAreItsBallSeenAlongTheLight) {
  ShadowMapDef def;
  def.size = 512;
  const ShadowMapFit fit = FitShadowMap(Range({-20.0f, 0.0f, -20.0f}, {20.0f, 4.0f, 20.0f}), {0.0f, -1.0f, 0.0f}, def);
  ASSERT_TRUE(fit.valid);
  const glm::vec3 centre(3.0f, 1.0f, -5.0f);
  const glm::ivec4 r = ShadowMapTexels(fit, centre, 1.0f, def.size, 0);
  ASSERT_LT(r.x, r.z);
  ASSERT_LT(r.y, r.w);
  // Two metres across, at the map's metres a texel, give or take the rounding out.
  EXPECT_NEAR(r.z - r.x, 2.0f / fit.texel.x, 2.0f);
  EXPECT_NEAR(r.w - r.y, 2.0f / fit.texel.y, 2.0f);
  // The box holds the ball's centre where the lookup finds it.
  const glm::vec3 t = Lookup(fit, centre) * static_cast<float>(def.size);
  EXPECT_GT(t.x, r.x);
  EXPECT_LT(t.x, r.z);
  EXPECT_GT(t.y, r.y);
  EXPECT_LT(t.y, r.w);
  const glm::ivec4 padded = ShadowMapTexels(fit, centre, 1.0f, def.size, 2);
  EXPECT_EQ(padded, r + glm::ivec4(-2, -2, 2, 2));
  const glm::ivec4 huge = ShadowMapTexels(fit, centre, 500.0f, def.size, 0);
  EXPECT_EQ(huge, glm::ivec4(0, 0, def.size, def.size));
  const glm::ivec4 off = ShadowMapTexels(fit, {400.0f, 0.0f, 0.0f}, 1.0f, def.size, 0);
  EXPECT_GE(off.x, off.z);
}

// Ground that no caster's shadow can reach is lit without the map: a
// post's shadow reaches the ground along the light however far it falls,
// ground beside it or off the map does not, and the finer map's area
// around the eye always counts.
TEST(ShadowReach, AShadowReachesTheGroundAlongTheLightAndNowhereBeside) {
  ShadowMapDef def;
  const glm::vec3 sun = glm::normalize(glm::vec3(1.0f, -0.5f, 0.0f));  // low, travelling +X
  const ShadowMapFit range = FitShadowMap(Range({-40.0f, 0.0f, -40.0f}, {40.0f, 4.0f, 40.0f}), sun, def);
  ASSERT_TRUE(range.valid);
  ShadowReach reach;
  reach.Begin(range, ShadowMapFit{});
  reach.AddCaster({0.0f, 2.0f, 0.0f}, 1.0f, 0.3f);  // a post 4 m tall
  reach.Finish();
  const auto tile = [](float x, float z) {
    return std::pair{glm::vec3(x - 2.0f, 0.0f, z - 2.0f), glm::vec3(x + 2.0f, 0.5f, z + 2.0f)};
  };
  struct Case {
    const char* what;
    float x, z;
    bool shaded;
  };
  const Case cases[] = {
      {"at its foot", 0.0f, 0.0f, true},
      {"down the light, where its top's shadow falls", 6.0f, 0.0f, true},
      {"beside it, across the light", 0.0f, 12.0f, false},
      {"down the light but beside", 6.0f, -12.0f, false},
  };
  for (const Case& c : cases) {
    const auto [min, max] = tile(c.x, c.z);
    EXPECT_EQ(reach.MayShade(min, max), c.shaded) << c.what;
  }
  // Off the map altogether: lit, whatever the grid's edge holds.
  reach.Begin(range, ShadowMapFit{});
  reach.AddCaster({39.0f, 2.0f, 39.0f}, 1.0f, 0.3f);
  reach.Finish();
  EXPECT_FALSE(reach.MayShade({300.0f, 0.0f, 300.0f}, {320.0f, 1.0f, 320.0f}));
  EXPECT_TRUE(reach.MayShade({36.0f, 0.0f, 36.0f}, {44.0f, 1.0f, 44.0f}));

  // The finer map around an eye at the range's edge reaches past the
  // range's map: what lies there counts as reached; inside, the grid decides.
  def.nearHalfExtent = 6.0f;
  const ShadowMapFit near = FitNearShadowMap(range, ShadowMapFit{}, {-40.0f, 1.7f, 0.0f}, def);
  ASSERT_TRUE(near.valid);
  reach.Begin(range, near);
  reach.Finish();
  EXPECT_TRUE(reach.MayShade({-48.0f, 0.0f, -2.0f}, {-44.0f, 0.5f, 2.0f}));
  EXPECT_FALSE(reach.MayShade({-38.0f, 0.0f, -2.0f}, {-34.0f, 0.5f, 2.0f}));
  EXPECT_FALSE(reach.MayShade({20.0f, 0.0f, -2.0f}, {24.0f, 0.5f, 2.0f}));
}

}  // namespace
}  // namespace marksman::platform
