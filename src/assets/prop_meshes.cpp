/*
 * Builds the props' meshes with MeshBuilder, lathing profiles for round shapes and adding boxes,
 * cylinders and cones for the rest. The Build functions make one mesh at a given level of detail;
 * the Make functions call them with different segment counts and chain the results, so that a mesh
 * refers to a simpler version of itself. BeginSubMesh divides the parts by material, so the order
 * of those calls decides which material lands where and must be the same at every level of a prop.
 */
#include "assets/prop_meshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marksman {

using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;

// A small deterministic generator for shape variation (not the game's random source).
float Hash01(std::uint32_t& state) {
  // The state is changed in place, so a given start yields a fixed sequence. It must not be 0,
  // which the shifts would leave at 0 for ever. The low 24 bits are divided by their largest
  // value, so the result runs from 0 to 1, both ends included.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace

namespace {
std::shared_ptr<Mesh> BuildBottle(float height, const glm::vec4& capColor, const glm::vec4& labelColor, int segments) {
  auto mesh = NewMesh("Bottle");
  const float h = height;
  const float r = h * 0.13f;
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // Body, shoulder and neck as one smooth profile (radius, y).
  std::vector<glm::vec2> profile = {
      {0.0f, 0.0f},          {r * 0.92f, 0.0f},     {r, h * 0.03f},        {r, h * 0.55f},
      {r * 0.93f, h * 0.63f}, {r * 0.7f, h * 0.7f},  {r * 0.42f, h * 0.76f}, {r * 0.36f, h * 0.82f},
      {r * 0.36f, h * 0.93f}, {r * 0.4f, h * 0.95f}, {r * 0.36f, h * 0.97f}, {0.0f, h * 0.97f},
  };
  // The profile starts and ends at radius 0, which closes the base and the top without separate
  // discs.
  b.AddLathe(profile, segments);
  // The cap is wider than the lip it covers (0.43 of the radius against 0.4) and starts just below
  // the top of the glass (0.965 of the height against 0.97), so no gap shows between them.
  b.BeginSubMesh();
  // Crown cap and a paper label just outside the glass.
  b.AddLathe({{0.0f, h * 0.965f}, {r * 0.43f, h * 0.965f}, {r * 0.43f, h}, {0.0f, h}}, std::max(5, segments * 4 / 5),
             PackColor(capColor));
  b.AddLathe({{r * 1.015f, h * 0.2f}, {r * 1.015f, h * 0.48f}}, segments, PackColor(labelColor));
  b.Finish();
  return mesh;
}

// A bottle a few pixels tall: its outline in four rings, the label as a band.
std::shared_ptr<Mesh> BuildFarBottle(float height, const glm::vec4& capColor, const glm::vec4& labelColor) {
  auto mesh = NewMesh("Bottle");
  const float h = height;
  const float r = h * 0.13f;
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddLathe({{r, 0.0f}, {r, h * 0.58f}, {r * 0.4f, h * 0.76f}, {r * 0.36f, h * 0.97f}}, 5);
  b.BeginSubMesh();
  b.AddLathe({{r * 0.43f, h * 0.965f}, {r * 0.43f, h}}, 4, PackColor(capColor));
  b.AddLathe({{r * 1.02f, h * 0.2f}, {r * 1.02f, h * 0.48f}}, 5, PackColor(labelColor));
  b.Finish();
  return mesh;
}

}  // namespace

std::shared_ptr<Mesh> MakeBottle(float height, const glm::vec4& capColor, const glm::vec4& labelColor) {
  auto lowest = BuildFarBottle(height, capColor, labelColor);
  auto low = WithLowDetail(BuildBottle(height, capColor, labelColor, 10), lowest, kLowestDetailBelow);
  return WithLowDetail(BuildBottle(height, capColor, labelColor, 20), low, kLowDetailBelow);
}

std::shared_ptr<Mesh> MakeCrate(float size) {
  // Far away the frame is four corner posts.
  auto low = NewMesh("Crate");
  {
    const float s = size;
    const float beam = s * 0.12f;
    const float e = (s - beam) * 0.5f;
    MeshBuilder b(*low);
    b.BeginSubMesh();
    b.AddBox({0.0f, s * 0.5f, 0.0f}, glm::vec3(s - beam * 0.5f));
    b.BeginSubMesh();
    for (float x : {-e, e}) {
      for (float z : {-e, e}) b.AddBox({x, s * 0.5f, z}, {beam, s, beam});
    }
    b.Finish();
  }
  auto mesh = NewMesh("Crate");
  mesh->lowDetail = low;
  mesh->lowDetailBelow = kLowDetailBelow;
  const float s = size;
  const float beam = s * 0.12f;
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The boards sit a little inside the frame.
  b.AddBox({0.0f, s * 0.5f, 0.0f}, glm::vec3(s - beam * 0.5f));
  b.BeginSubMesh();
  const float e = (s - beam) * 0.5f;
  const std::uint32_t frame = 0xFFFFFFFFu;
  // The beams along X run the full width; those along Z, and the posts further down, are shorter
  // by two beams so that they fit between their neighbours instead of overlapping them.
  for (float y : {beam * 0.5f, s - beam * 0.5f}) {
    b.AddBox({0.0f, y, e}, {s, beam, beam}, frame);
    b.AddBox({0.0f, y, -e}, {s, beam, beam}, frame);
    b.AddBox({e, y, 0.0f}, {beam, beam, s - 2 * beam}, frame);
    b.AddBox({-e, y, 0.0f}, {beam, beam, s - 2 * beam}, frame);
  }
  for (float x : {-e, e}) {
    for (float z : {-e, e}) b.AddBox({x, s * 0.5f, z}, {beam, s - 2 * beam, beam}, frame);
  }
  // A diagonal brace on two opposite sides.
  const float diag = std::sqrt(2.0f) * (s - 2 * beam);
  const float c = std::cos(kPi * 0.25f);
  // A 45 degree turn about Z, given by columns as glm stores matrices: the brace's long X axis
  // ends up along (c, c, 0), from corner to corner of the opening.
  const glm::mat3 tiltZ(c, c, 0, -c, c, 0, 0, 0, 1);
  // For size 1 the brace spans z from 0.41 to 0.482, in front of the boards at 0.47 and behind the
  // frame's face at 0.5, so no two outer faces share a plane.
  b.AddBox({0.0f, s * 0.5f, e + beam * 0.05f}, {diag, beam * 0.8f, beam * 0.6f}, frame, tiltZ);
  b.AddBox({0.0f, s * 0.5f, -e - beam * 0.05f}, {diag, beam * 0.8f, beam * 0.6f}, frame, tiltZ);
  b.Finish();
  return mesh;
}

namespace {
std::shared_ptr<Mesh> BuildBarrel(float height, float radius, int segments, int rows) {
  auto mesh = NewMesh("Barrel");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  std::vector<glm::vec2> profile;
  profile.push_back({0.0f, 0.0f});
  for (int i = 0; i <= rows; ++i) {
    float t = static_cast<float>(i) / rows;
    // The radius swells from 82 % at both ends to 100 % half way up. With 2 rows the points fall
    // at 0, 0.5 and 1, so even the coarsest barrel keeps its full width.
    float bulge = 0.82f + 0.18f * std::sin(t * kPi);
    profile.push_back({radius * bulge, height * t});
  }
  profile.push_back({0.0f, height});
  b.AddLathe(profile, segments);
  b.BeginSubMesh();
  // The hoops repeat the bulge formula at their own height and add 3 %: at t = 0.1 the bulge is
  // 0.876, so a radius of 0.35 gives about 0.316. They share the staves' segment count, since a
  // coarser ring would cut through the staves.
  for (float t : {0.1f, 0.32f, 0.68f, 0.9f}) {
    float bulge = 0.82f + 0.18f * std::sin(t * kPi);
    float rr = radius * bulge * 1.03f;
    b.AddLathe({{rr, height * (t - 0.03f)}, {rr, height * (t + 0.03f)}}, segments);
  }
  b.Finish();
  return mesh;
}
}  // namespace

std::shared_ptr<Mesh> MakeBarrel(float height, float radius) {
  auto low = WithLowDetail(BuildBarrel(height, radius, 12, 4), BuildBarrel(height, radius, 6, 2), kLowestDetailBelow);
  return WithLowDetail(BuildBarrel(height, radius, 24, 10), low, kLowDetailBelow);
}

namespace {
std::shared_ptr<Mesh> BuildCart(int wheelSegments) {
  auto mesh = NewMesh("Cart");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const float bedY = 0.65f;
  const glm::vec3 bed(1.1f, 0.08f, 1.6f);
  b.AddBox({0.0f, bedY, 0.0f}, bed);
  const float wall = 0.06f;
  const float wallH = 0.4f;
  b.AddBox({bed.x * 0.5f - wall * 0.5f, bedY + wallH * 0.5f, 0.0f}, {wall, wallH, bed.z});
  b.AddBox({-bed.x * 0.5f + wall * 0.5f, bedY + wallH * 0.5f, 0.0f}, {wall, wallH, bed.z});
  b.AddBox({0.0f, bedY + wallH * 0.5f, bed.z * 0.5f - wall * 0.5f}, {bed.x, wallH, wall});
  b.AddBox({0.0f, bedY + wallH * 0.5f, -bed.z * 0.5f + wall * 0.5f}, {bed.x, wallH, wall});
  // Two handles reaching back, and a prop leg under them.
  for (float x : {-0.4f, 0.4f}) {
    b.AddBox({x, bedY - 0.02f, -bed.z * 0.5f - 0.45f}, {0.06f, 0.06f, 0.9f});
    // The leg is 0.61 tall and centred at 0.305, so it stands on the ground and meets the
    // underside of the bed at 0.65 - 0.04.
    b.AddBox({x, bedY * 0.5f - 0.02f, -bed.z * 0.5f + 0.1f}, {0.06f, bedY - 0.04f, 0.06f});
  }
  b.BeginSubMesh();
  const float wheelR = 0.42f;
  for (float x : {-0.66f, 0.66f}) {
    // Centred at its own radius, the wheel touches the ground at y = 0. Hub and axle take 3/5 and
    // 2/5 of its segments but at least 5 and 4; from 8 segments they would otherwise get 4 and 3.
    b.AddCylinder({x, wheelR, 0.25f}, {1.0f, 0.0f, 0.0f}, wheelR, 0.08f, wheelSegments);
    b.AddCylinder({x * 1.05f, wheelR, 0.25f}, {1.0f, 0.0f, 0.0f}, 0.09f, 0.14f, std::max(5, wheelSegments * 3 / 5));
  }
  b.AddCylinder({0.0f, wheelR, 0.25f}, {1.0f, 0.0f, 0.0f}, 0.04f, 1.4f, std::max(4, wheelSegments * 2 / 5));
  b.Finish();
  return mesh;
}
}  // namespace

std::shared_ptr<Mesh> MakeCart() {
  // Far away: the bed as one box, the wheels as flat discs.
  auto far = NewMesh("Cart");
  {
    MeshBuilder b(*far);
    b.BeginSubMesh();
    b.AddBox({0.0f, 0.85f, 0.0f}, {1.1f, 0.48f, 1.6f});
    b.AddBox({0.0f, 0.63f, -1.25f}, {0.86f, 0.06f, 0.9f});
    b.BeginSubMesh();
    for (float x : {-0.66f, 0.66f}) b.AddCylinder({x, 0.42f, 0.25f}, {1.0f, 0.0f, 0.0f}, 0.42f, 0.08f, 6);
    b.Finish();
  }
  return WithLowDetail(BuildCart(20), WithLowDetail(BuildCart(8), far, kLowestDetailBelow), kLowDetailBelow);
}

namespace {
std::shared_ptr<Mesh> BuildTree(float height, TreeKind kind, std::uint32_t seed, bool low) {
  auto mesh = NewMesh("Tree");
  // Mixes the seed; a result of 0 is replaced because Hash01 could not leave it. The low flag
  // changes segments and rings but not how many numbers are drawn, so both detail levels of a seed
  // get the same shape.
  std::uint32_t state = seed * 747796405u + 2891336453u;
  if (state == 0) state = 1;
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const float trunkH = kind == TreeKind::Pine ? height * 0.35f : height * 0.45f;
  const float trunkR = height * 0.035f;
  b.AddLathe({{trunkR * 1.3f, 0.0f}, {trunkR, trunkH * 0.5f}, {trunkR * 0.75f, trunkH * 1.05f}}, low ? 5 : 8);
  b.BeginSubMesh();
  auto shade = [&](float base) {
    float v = base + (Hash01(state) - 0.5f) * 0.12f;
    return PackColor({v, std::min(1.0f, v + 0.04f), v, 1.0f});
  };
  if (kind == TreeKind::Pine) {
    const int tiers = 3;
    float y = trunkH * 0.6f;
    float r = height * 0.32f;
    // Spaces the tiers so that the top ends just under the height. At 5 m, y is 1.05 and tierH
    // about 1.65; the last cone starts 1.2 tierH up and is 1.1 tierH tall, so its tip is near
    // 4.84.
    float tierH = (height - y) / (tiers - 0.6f);
    for (int i = 0; i < tiers; ++i) {
      b.AddCone({0.0f, y, 0.0f}, r * (0.9f + 0.2f * Hash01(state)), tierH * 1.1f, low ? 6 : 9, shade(0.8f + 0.07f * i),
                Hash01(state) * kPi);
      y += tierH * 0.6f;
      r *= 0.72f;
    }
  } else {
    // A cluster of faceted blobs around the crown.
    const int blobs = 5;
    for (int i = 0; i < blobs; ++i) {
      float a = Hash01(state) * 2.0f * kPi;
      float d = i == 0 ? 0.0f : height * 0.16f * (0.6f + 0.4f * Hash01(state));
      float rr = height * (i == 0 ? 0.3f : 0.2f) * (0.85f + 0.3f * Hash01(state));
      glm::vec3 c(std::cos(a) * d, trunkH + height * 0.22f + (Hash01(state) - 0.3f) * height * 0.15f,
                  std::sin(a) * d);
      std::vector<glm::vec2> profile;
      const int rings = low ? 2 : 4;
      for (int k = 0; k <= rings; ++k) {
        float t = -kPi * 0.5f + kPi * static_cast<float>(k) / rings;
        profile.push_back({rr * std::cos(t), rr * std::sin(t)});
      }
      // The cosine of a rounded quarter turn is not exactly 0; without this the blob would keep a
      // tiny hole at both poles.
      profile.front().x = 0.0f;
      profile.back().x = 0.0f;
      b.AddLathe(profile, low ? 5 : 7, shade(0.78f + 0.05f * static_cast<float>(i % 3)), c);
    }
  }
  b.Finish();
  return mesh;
}
}  // namespace

std::shared_ptr<Mesh> MakeTree(float height, TreeKind kind, std::uint32_t seed) {
  // Far away: a trunk and one cone or one ball of leaves.
  auto far = NewMesh("Tree");
  {
    MeshBuilder b(*far);
    b.BeginSubMesh();
    const float trunkH = kind == TreeKind::Pine ? height * 0.35f : height * 0.45f;
    b.AddLathe({{height * 0.045f, 0.0f}, {height * 0.026f, trunkH}}, 4);
    b.BeginSubMesh();
    const std::uint32_t leaf = PackColor({0.82f, 0.86f, 0.82f, 1.0f});
    if (kind == TreeKind::Pine) {
      b.AddCone({0.0f, trunkH * 0.6f, 0.0f}, height * 0.3f, height - trunkH * 0.6f, 6, leaf);
    } else {
      const float rr = height * 0.34f;
      b.AddLathe({{0.0f, -rr}, {rr * 0.9f, -rr * 0.4f}, {rr * 0.9f, rr * 0.4f}, {0.0f, rr}}, 6, leaf,
                 {0.0f, trunkH + height * 0.22f, 0.0f});
    }
    b.Finish();
  }
  // The same seed goes to both levels, so the tree keeps its shape when it switches. The scaled
  // limits bring in the far version at a larger size than for the other props, and hold full
  // detail down to a smaller one.
  auto low = WithLowDetail(BuildTree(height, kind, seed, true), far, kLowestDetailBelow * 1.5f);
  return WithLowDetail(BuildTree(height, kind, seed, false), low, kLowDetailBelow * 0.8f);
}

}  // namespace marksman
