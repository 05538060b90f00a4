/*
 * Checks the noise lookup behind the ground's patches, from one texture sample up to a whole mesh.
 * A small ramp with known values makes each blend computable by hand, first through
 * SampleRepeating. GroundPatchAt is then checked on even noise, and finally serves as the
 * reference for what BakeGroundPatches writes per vertex.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/ground_patches.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace marksman::platform {
namespace {

// A 4x2 texture whose channels count 0, 40, 80, 120 along the top row and
// 200, 160, 120, 80 along the bottom one (red only unless `grey`).
void PaintRamp(Texture& t, bool grey = false) {
  const int top[4] = {0, 40, 80, 120};
  const int bottom[4] = {200, 160, 120, 80};
  for (int x = 0; x < 4; ++x) {
    const float g = grey ? 1.0f : 0.0f;
    t.SetPixel(x, 0, {top[x] / 255.0f, g * top[x] / 255.0f, g * top[x] / 255.0f, 1.0f});
    t.SetPixel(x, 1, {bottom[x] / 255.0f, g * bottom[x] / 255.0f, g * bottom[x] / 255.0f, 1.0f});
  }
}

// Texel centres sit at (x + 0.5) / 4 and (y + 0.5) / 2, so v = 0.25 is the top row. At u = 0 the
// sample lies midway between column 3 (120) and column 0 (0), giving 60.
TEST(GroundPatches, SamplesBlendTheNearestTexelsAndRepeatPastEveryEdge) {
  Texture t(4, 2);
  PaintRamp(t);
  struct Case {
    const char* what;
    glm::vec2 uv;
    float red;  // 0..255
  };
  const Case cases[] = {
      {"a texel's centre is that texel", {1.5f / 4.0f, 0.25f}, 40.0f},
      {"half-way between two texels of a row", {2.0f / 4.0f, 0.25f}, 60.0f},
      {"half-way between the rows", {1.5f / 4.0f, 0.5f}, 100.0f},
      {"the left edge blends the last column with the first", {0.0f, 0.25f}, 60.0f},
      {"the top edge blends the bottom row with the top", {0.5f / 4.0f, 0.0f}, 100.0f},
      {"a whole period on is the same place", {1.5f / 4.0f + 3.0f, 0.25f - 2.0f}, 40.0f},
      {"below zero repeats too", {-1.5f / 4.0f, 0.25f}, 80.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SampleRepeating(t, c.uv).x * 255.0f, c.red, 0.01f) << c.what;
    // Alpha is 1 in both rows, so this fails if the blend weights do not sum to one.
    EXPECT_NEAR(SampleRepeating(t, c.uv).w, 1.0f, 1e-5f) << c.what;
  }
}

TEST(GroundPatches, EachVertexTakesThePatchWhereItStandsInTheWorld) {
  // An even grey noise: half-way in every channel, so no bend, no change of
  // brightness, and the second colour's share half-way.
  Texture grey(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) grey.SetPixel(x, y, glm::vec4(128.0f / 255.0f));
  }
  // 128 / 255 is slightly over a half, hence the tolerances.
  const glm::vec4 even = GroundPatchAt(grey, {12.0f, -7.0f});
  EXPECT_NEAR(even.x, 0.5f, 0.02f);
  EXPECT_NEAR(even.y, 1.0f, 0.01f);
  EXPECT_NEAR(even.z, 0.0f, 0.01f);
  EXPECT_NEAR(even.w, 0.0f, 0.01f);

  Texture noise(4, 2);
  PaintRamp(noise, true);
  Mesh mesh;
  mesh.vertices.resize(2);
  mesh.vertices[0].position = {0.0f, 0.0f, 0.0f};
  mesh.vertices[1].position = {30.0f, 5.0f, -20.0f};
  // The move carries the second vertex to (40, 7, 40). Only world x and z choose the patch, so it
  // is looked up at (40, 40) and height plays no part.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), {10.0f, 2.0f, 60.0f});
  std::vector<glm::vec4> out;
  BakeGroundPatches(mesh, world, noise, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], GroundPatchAt(noise, {10.0f, 60.0f}));
  EXPECT_EQ(out[1], GroundPatchAt(noise, {40.0f, 40.0f}));
  // Guards against a lookup that ignores position, which would pass both equalities above.
  EXPECT_NE(out[0], out[1]);
}

}  // namespace
}  // namespace marksman::platform
