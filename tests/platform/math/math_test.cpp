// Interpolation, smoothing, the Euler conventions and the random source.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/transform.h"
#include "platform/math/conventions.h"
#include "platform/math/interpolate.h"
#include "platform/math/random.h"

namespace marksman::platform {
namespace {

// Checks the math helpers against values worked out by hand, a closed formula or a second
// instance. Angles are in degrees, and rotations are mostly judged by where they send kForward or
// by the angle between two of them. SmoothDamp and Random carry state from call to call, so their
// tests depend on the order and number of calls.
TEST(InterpolateTest, LerpClampsItsFactor) {
  struct Case {
    float a, b, t, expected;
  };
  // Factors outside 0 to 1 give the nearer end: -1 gives 0 and 2 gives 10. The last case runs
  // downwards: 4 + (-8) * 0.25 = 2.
  for (const Case& c : {Case{0, 10, 0.5f, 5}, Case{0, 10, -1, 0}, Case{0, 10, 2, 10}, Case{4, -4, 0.25f, 2}}) {
    EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
  }
  EXPECT_FLOAT_EQ(LerpUnclamped(0, 10, 2), 20);
  EXPECT_EQ(Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 5.0f), glm::vec3(2, 4, 6));
}

TEST(InterpolateTest, MoveTowardsStopsAtTheTarget) {
  EXPECT_FLOAT_EQ(MoveTowards(0, 1, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(MoveTowards(0.9f, 1, 0.3f), 1);
  EXPECT_FLOAT_EQ(MoveTowards(0, -1, 0.3f), -0.3f);
  // The distance is 5, so a step of 2.5 goes exactly halfway along the line instead of moving each
  // axis by 2.5.
  EXPECT_EQ(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 2.5f), glm::vec3(1.5f, 2, 0));
  EXPECT_EQ(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 9.0f), glm::vec3(3, 4, 0));
}

TEST(InterpolateTest, AnglesGoTheShortWayRound) {
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 50), 10);
  // The result is not wrapped: 350 + 20 * 0.5 stays 360 rather than becoming 0.
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
}

TEST(InterpolateTest, SmoothDampFollowsACriticallyDampedSpring) {
  // Exact: x(t) = target + (x0 - target) (1 + w t) e^(-w t) with w = 2 / smoothTime.
  float x = 0.0f;
  // SmoothDamp updates this velocity by reference; resetting it between frames would lose the
  // spring's motion.
  float v = 0.0f;
  const float dt = 1.0f / 60.0f;
  for (int i = 1; i <= 120; ++i) {
    x = SmoothDamp(x, 10.0f, v, 0.5f, INFINITY, dt);
    float t = i * dt;
    float w = 2.0f / 0.5f;
    float exact = 10.0f - 10.0f * (1.0f + w * t) * std::exp(-w * t);
    EXPECT_NEAR(x, exact, 0.02f) << "frame " << i;
    EXPECT_LE(x, 10.0f) << "never overshoots";
  }
  EXPECT_GT(x, 9.9f);
}

TEST(InterpolateTest, SmoothDampHonoursMaxSpeedAndZeroStep) {
  float v = 0.0f;
  float x = 0.0f;
  // Sixty steps of 1/60 s at a top speed of 5 can cover at most 5 units, however far the target
  // is.
  for (int i = 0; i < 60; ++i) x = SmoothDamp(x, 100.0f, v, 0.1f, 5.0f, 1.0f / 60.0f);
  EXPECT_LE(x, 5.0f + 0.01f);
  EXPECT_GT(x, 4.0f);
  float before = x;
  EXPECT_FLOAT_EQ(SmoothDamp(x, 100.0f, v, 0.1f, 5.0f, 0.0f), before);
  glm::vec3 vv(0);
  glm::vec3 p = SmoothDamp(glm::vec3(0), glm::vec3(1, 0, 0), vv, 0.3f, INFINITY, 0.02f);
  EXPECT_GT(p.x, 0.0f);
  EXPECT_LT(p.x, 1.0f);
}

TEST(ConventionsTest, YawTurnsRightAndPitchTipsDown) {
  glm::vec3 f = QuatFromEuler({0, 90, 0}) * kForward;
  EXPECT_NEAR(f.x, 1.0f, 1e-6f);
  EXPECT_NEAR(f.z, 0.0f, 1e-6f);
  glm::vec3 down = QuatFromEuler({30, 0, 0}) * kForward;
  EXPECT_NEAR(down.y, -0.5f, 1e-6f);
}

TEST(ConventionsTest, EulerAnglesRoundTrip) {
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 5, 0), glm::vec3(0, 270, 45), glm::vec3(80, 179, 359)}) {
    glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
    EXPECT_LT(AngleBetween(QuatFromEuler(back), QuatFromEuler(e)), 0.01f) << e.x << "," << e.y << "," << e.z;
    // Angles come back in 0 to 360, so inputs already in that range must return unchanged, while
    // the negative ones below gain 360.
    EXPECT_NEAR(back.x, e.x, 0.01f);
    EXPECT_NEAR(back.y, e.y, 0.01f);
    EXPECT_NEAR(back.z, e.z, 0.01f);
  }
  glm::vec3 neg = EulerFromQuat(QuatFromEuler({-10, -20, 0}));
  EXPECT_NEAR(neg.x, 350.0f, 0.01f);
  EXPECT_NEAR(neg.y, 340.0f, 0.01f);
}

TEST(ConventionsTest, LookRotationFacesTheDirection) {
  glm::vec3 dir = glm::normalize(glm::vec3(1, 1, 1));
  glm::vec3 f = LookRotation(dir) * kForward;
  EXPECT_NEAR(glm::distance(f, dir), 0.0f, 1e-5f);
  EXPECT_GT((LookRotation(dir) * kUp).y, 0.0f);
  // A zero direction has no facing, so the identity rotation is expected.
  EXPECT_EQ(LookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0));
  // Looking along kUp leaves the up vector parallel to the view, where a plain cross product would
  // vanish.
  glm::vec3 up = LookRotation(kUp) * kForward;
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  EXPECT_LT(AngleBetween(Slerp(glm::quat(1, 0, 0, 0), QuatFromEuler({0, 90, 0}), 0.5f), QuatFromEuler({0, 45, 0})),
            0.01f);
}

TEST(RandomTest, SameSeedSameSequenceAndRanges) {
  Random a(42);
  Random b(42);
  for (int i = 0; i < 100; ++i) {
    float va = a.Range(-2.0f, 3.0f);
    EXPECT_EQ(va, b.Range(-2.0f, 3.0f));
    EXPECT_GE(va, -2.0f);
    EXPECT_LE(va, 3.0f);
    // The integer range leaves out its upper bound, unlike the float check above, which accepts 3.
    int n = a.Range(0, 4);
    EXPECT_EQ(n, b.Range(0, 4));
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 4);
  }
  EXPECT_EQ(a.Range(5, 5), 5);
  Random c(43);
  bool differs = false;
  // A fresh generator is needed because a and b have already advanced past the start of their
  // sequence.
  Random d(42);
  for (int i = 0; i < 10; ++i) differs = differs || c.Value() != d.Value();
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace marksman::platform
