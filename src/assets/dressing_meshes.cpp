/*
 * Builds the scenery's props and buildings from boxes, cylinders, cones, lathed profiles and
 * hand-placed quads. Each maker opens a named mesh, binds a MeshBuilder to it, begins a submesh
 * before adding geometry and finishes the builder before handing the mesh back. Colours are baked
 * into the vertices through Tint, taken from the given palette or fixed in the maker. Lamps and
 * lit windows go into a second submesh, so the order of BeginSubMesh calls matters to whoever
 * assigns materials. Makers with random variation start their own generator state, so one call
 * does not disturb another.
 */
#include "assets/dressing_meshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_shapes.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;

// Shade scales brightness, and the clamp keeps bright results in range before packing: 0.95 at
// shade 1.1 gives 1.045, stored as 1. Alpha is fixed at 1.
std::uint32_t Tint(const glm::vec3& c, float shade = 1.0f) {
  return PackColor(glm::vec4(glm::clamp(c * shade, 0.0f, 1.0f), 1.0f));
}

// A small deterministic generator for shape variation (not the game's random source).
float Hash01(std::uint32_t& state) {
  // A xorshift step. The state must not be zero, because zero maps to itself and the result would
  // stay 0. The low 24 bits, which a float holds exactly, are scaled to 0 to 1 with both ends
  // included.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Positive degrees turn +Z towards +X.
glm::mat3 TurnY(float degrees) {
  return glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
}
// Positive degrees turn +X towards +Y.
glm::mat3 TurnZ(float degrees) {
  return glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
}
// Positive degrees turn +Y towards +Z.
glm::mat3 TurnX(float degrees) {
  return glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f)));
}

// A prism roof over a box `w` wide (X), `d` deep (Z), its eaves at `y` and its ridge `h` higher, along Z.
void AddRoof(MeshBuilder& b, float w, float d, float y, float h, std::uint32_t color, std::uint32_t gable) {
  const float x = w * 0.5f;
  const float z = d * 0.5f;
  // Corners run counter-clockwise seen from outside, on both slopes and both gables; keep that
  // order when changing them, or a face will point inwards.
  b.AddQuad({x, y, z}, {x, y, -z}, {0.0f, y + h, -z}, {0.0f, y + h, z}, color);
  b.AddQuad({-x, y, -z}, {-x, y, z}, {0.0f, y + h, z}, {0.0f, y + h, -z}, color);
  // The gables: triangles front and back (a quad with two corners at the ridge).
  b.AddQuad({-x, y, z}, {x, y, z}, {0.0f, y + h, z}, {0.0f, y + h, z}, gable);
  b.AddQuad({x, y, -z}, {-x, y, -z}, {0.0f, y + h, -z}, {0.0f, y + h, -z}, gable);
}

// Call after the last piece is added. The builder writes into this same mesh, so finishing it
// completes what is returned.
std::shared_ptr<Mesh> Finished(std::shared_ptr<Mesh> mesh, MeshBuilder& b) {
  b.Finish();
  return mesh;
}

}  // namespace

// Stands on y = 0, with boxes given by centre and full size. The legs end at 0.76, where the top's
// slab begins; the slab ends at 0.82, where the sandbag rests.
std::shared_ptr<Mesh> MakeShootingBench(const DressingColours& c) {
  auto mesh = NewMesh("ShootingBench");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddBox({0.0f, 0.79f, 0.0f}, {1.6f, 0.06f, 0.7f}, Tint(c.wood, 1.05f));
  for (float x : {-0.72f, 0.72f}) {
    for (float z : {-0.28f, 0.28f}) b.AddBox({x, 0.38f, z}, {0.08f, 0.76f, 0.08f}, Tint(c.wood, 0.7f));
  }
  b.AddBox({0.0f, 0.25f, 0.0f}, {1.4f, 0.04f, 0.05f}, Tint(c.wood, 0.7f));
  // A sandbag rest at the front and an ammunition box at the side.
  b.AddBox({0.2f, 0.87f, 0.18f}, {0.42f, 0.1f, 0.24f}, Tint(c.canvas, 0.95f));
  b.AddBox({-0.55f, 0.88f, -0.1f}, {0.32f, 0.13f, 0.18f}, Tint({0.32f, 0.36f, 0.22f}));
  // The plate is centred just above the box's lid at 0.945, so it is half sunk and its top face
  // does not share a plane with the lid.
  b.AddBox({-0.55f, 0.946f, -0.1f}, {0.08f, 0.01f, 0.05f}, Tint({0.6f, 0.6f, 0.58f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeSandbags(const DressingColours& c) {
  auto mesh = NewMesh("Sandbags");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // A fixed seed, so every stack has the same shades and turns.
  std::uint32_t state = 0x5a17u;
  for (int row = 0; row < 2; ++row) {
    // Four bags below and three above, each row centred, so the upper bags cover the joints: the
    // lower sit at x = -0.78, -0.26, 0.26, 0.78 and the upper at -0.52, 0, 0.52.
    const int n = row == 0 ? 4 : 3;
    const float width = 0.5f;
    for (int i = 0; i < n; ++i) {
      const float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * (width + 0.02f);
      const float shade = 0.85f + 0.2f * Hash01(state);
      // Rows are 0.23 apart for bags 0.22 high, which leaves a thin seam. The random turn runs
      // from -6 to 6 degrees.
      b.AddBox({x, 0.11f + 0.23f * static_cast<float>(row), 0.0f}, {width, 0.22f, 0.4f}, Tint(c.canvas, shade),
               TurnY(-6.0f + 12.0f * Hash01(state)));
    }
  }
  return Finished(mesh, b);
}

// A mound with a 4 by 2 foot narrowing to a 3 by 0.6 crown. It has four slopes and a top but no
// underside, so it has to stand on the ground.
std::shared_ptr<Mesh> MakeBerm(const DressingColours& c) {
  auto mesh = NewMesh("Berm");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const float h = 1.4f;
  const std::uint32_t side = Tint(c.earth, 0.92f);
  // The crown is lighter than the slopes so its edge reads from a distance; snowy earth keeps its
  // own brightness there.
  const std::uint32_t top = Tint(c.earth, c.snowy ? 1.0f : 1.08f);
  b.AddQuad({-2.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 1.0f}, {1.5f, h, 0.3f}, {-1.5f, h, 0.3f}, side);
  b.AddQuad({2.0f, 0.0f, -1.0f}, {-2.0f, 0.0f, -1.0f}, {-1.5f, h, -0.3f}, {1.5f, h, -0.3f}, side);
  b.AddQuad({-1.5f, h, 0.3f}, {1.5f, h, 0.3f}, {1.5f, h, -0.3f}, {-1.5f, h, -0.3f}, top);
  b.AddQuad({2.0f, 0.0f, 1.0f}, {2.0f, 0.0f, -1.0f}, {1.5f, h, -0.3f}, {1.5f, h, 0.3f}, Tint(c.earth, 0.8f));
  b.AddQuad({-2.0f, 0.0f, -1.0f}, {-2.0f, 0.0f, 1.0f}, {-1.5f, h, 0.3f}, {-1.5f, h, -0.3f}, Tint(c.earth, 0.8f));
  // Boards held by stakes on the face the shooter sees.
  for (int i = 0; i < 3; ++i) {
    b.AddBox({0.0f, 0.2f + 0.3f * static_cast<float>(i), -0.86f + 0.2f * static_cast<float>(i)}, {3.4f - 0.5f * static_cast<float>(i), 0.26f, 0.05f},
             Tint(c.wood, 0.85f + 0.08f * static_cast<float>(i)), TurnX(-20.0f));
  }
  for (float x : {-1.5f, 0.0f, 1.5f}) b.AddBox({x, 0.45f, -0.9f}, {0.08f, 0.9f, 0.08f}, Tint(c.wood, 0.6f));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeFence(const DressingColours& c) {
  auto mesh = NewMesh("Fence");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  for (float x : {-1.42f, 1.42f}) b.AddBox({x, 0.6f, 0.0f}, {0.12f, 1.2f, 0.12f}, Tint(c.wood, 0.75f));
  // The rails are 2.96 long to end flush with the outer faces of the posts, at 1.42 + 0.06 = 1.48.
  b.AddBox({0.0f, 0.45f, 0.0f}, {2.96f, 0.1f, 0.05f}, Tint(c.wood, 1.0f));
  b.AddBox({0.0f, 0.92f, 0.0f}, {2.96f, 0.1f, 0.05f}, Tint(c.wood, 1.08f));
  // The snow starts at 0.97, the top of the upper rail, and is a little deeper than the rail so it
  // hangs over both sides.
  if (c.snowy) b.AddBox({0.0f, 0.985f, 0.0f}, {2.9f, 0.03f, 0.07f}, Tint({0.95f, 0.97f, 1.0f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeRock(const DressingColours& c, std::uint32_t seed) {
  auto mesh = NewMesh("Rock");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // A faceted boulder: rings of points round the vertical, each pushed in by
  // its own amount, drawn as flat facets so the light breaks on its planes
  // instead of rounding it off to a ball. It only ever shrinks from its box.
  constexpr int kSides = 7;
  // Height and widest radius of each ring, from the ground up; the second bulges slightly beyond
  // the first before the rock closes in.
  const float ringY[] = {0.0f, 0.38f, 0.78f};
  const float ringR[] = {0.8f, 0.85f, 0.58f};
  // The multiplication spreads neighbouring seeds far apart, and the added 1 keeps seed 0 from
  // giving the zero state on which Hash01 sticks.
  std::uint32_t state = seed * 2654435761u + 1u;
  const float sx = 0.85f + 0.1f * Hash01(state);
  const float sz = 0.8f + 0.05f * Hash01(state);
  glm::vec3 ring[3][kSides];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < kSides; ++j) {
      // Each ring is turned 0.3 of a side further than the one below, so the edges between rings
      // slant instead of lining up.
      const float a = 6.2831853f * (static_cast<float>(j) + 0.3f * static_cast<float>(i)) / static_cast<float>(kSides);
      const float r = ringR[i] * (0.72f + 0.28f * Hash01(state));
      // The bottom ring stays at exactly 0 so the rock sits flat; the upper rings may sink by up
      // to 12 percent. The bottom ring draws no number here, so changing this test shifts all
      // later variation.
      const float y = ringY[i] * (i == 0 ? 1.0f : 0.88f + 0.12f * Hash01(state));
      ring[i][j] = {std::cos(a) * r * sx, y, std::sin(a) * r * sz};
    }
  }
  const glm::vec3 top{0.12f * (Hash01(state) - 0.5f), 0.95f + 0.1f * Hash01(state), 0.12f * (Hash01(state) - 0.5f)};
  const glm::vec3 middle{0.0f, 0.45f, 0.0f};
  // Adds one flat triangle. The normal is compared with the direction away from a point inside the
  // rock, and the corners are swapped if it points inwards, so callers may pass them in either
  // order.
  auto facet = [&](glm::vec3 p, glm::vec3 q, glm::vec3 r) {
    glm::vec3 n = glm::cross(q - p, r - p);
    if (glm::dot(n, (p + q + r) / 3.0f - middle) < 0.0f) {
      std::swap(q, r);
      n = -n;
    }
    n = glm::normalize(n);
    const float height = (p.y + q.y + r.y) / 3.0f;
    // Snow lies on facets that are both high and tilted less than about 57 degrees from level.
    // Bare stone brightens with height, from 0.84 at the ground to the cap of 1.15 at a height of
    // 0.775.
    const std::uint32_t colour = c.snowy && n.y > 0.55f && height > 0.6f ? Tint({0.93f, 0.95f, 0.98f})
                                                                        : Tint(c.stone, std::min(0.84f + 0.4f * height, 1.15f));
    // Each facet gets its own three vertices; sharing them between facets would share normals and
    // lose the hard edges.
    const std::uint32_t i0 = b.AddVertex(p, n, {p.x, p.z}, colour);
    const std::uint32_t i1 = b.AddVertex(q, n, {q.x, q.z}, colour);
    const std::uint32_t i2 = b.AddVertex(r, n, {r.x, r.z}, colour);
    b.AddTriangle(i0, i1, i2);
  };
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < kSides; ++j) {
      // Wraps the last side back to the first, 6 to 0, to close the ring.
      const int k = (j + 1) % kSides;
      facet(ring[i][j], ring[i][k], ring[i + 1][k]);
      facet(ring[i][j], ring[i + 1][k], ring[i + 1][j]);
    }
  }
  // A fan from the upper ring to the peak closes the top; the bottom is left open against the
  // ground.
  for (int j = 0; j < kSides; ++j) facet(ring[2][j], ring[2][(j + 1) % kSides], top);
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeCactus(const DressingColours& c) {
  auto mesh = NewMesh("Cactus");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // Halfway between the palette's foliage and a fixed green, so the cactus stays greenish even
  // where the foliage is dry or pale.
  const glm::vec3 green = glm::mix(c.foliage, glm::vec3(0.3f, 0.5f, 0.28f), 0.5f);
  // Profile points are radius and height, from the foot up; ending at radius 0 closes the tip.
  b.AddLathe({{0.22f, 0.0f}, {0.25f, 0.2f}, {0.25f, 2.8f}, {0.2f, 3.0f}, {0.0f, 3.12f}}, 10, Tint(green));
  // `side` is 1 or -1. The level part runs from the trunk's axis out to `reach`, so its inner end
  // is buried in the trunk; the upright part starts 0.1 lower to cover the elbow. The first arm
  // stands at x = 0.52 and rises from 1.2 to 2.3.
  auto arm = [&](float side, float y0, float reach, float up) {
    b.AddCylinder({side * reach * 0.5f, y0, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.13f, reach, 8, Tint(green, 0.92f));
    b.AddLathe({{0.14f, 0.0f}, {0.14f, up - 0.1f}, {0.0f, up}}, 8, Tint(green, 0.95f), {side * reach, y0 - 0.1f, 0.0f});
  };
  arm(1.0f, 1.3f, 0.52f, 1.1f);
  arm(-1.0f, 1.8f, 0.46f, 0.9f);
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeDressingPine(const DressingColours& c) {
  auto mesh = NewMesh("Pine");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddLathe({{0.2f, 0.0f}, {0.14f, 1.6f}}, 6, Tint(c.wood, 0.6f));
  const glm::vec3 snow{0.94f, 0.96f, 1.0f};
  // Base height, radius and height of each tier. They overlap, at 1.2 to 4.0, 2.8 to 5.3 and 4.3
  // to 6.8, so no trunk shows between them.
  const float tiers[3][3] = {{1.2f, 1.5f, 2.8f}, {2.8f, 1.15f, 2.5f}, {4.3f, 0.8f, 2.5f}};
  for (int i = 0; i < 3; ++i) {
    const float y = tiers[i][0], r = tiers[i][1], h = tiers[i][2];
    b.AddCone({0.0f, y, 0.0f}, r, h, 9, Tint(c.foliage, 0.85f + 0.1f * static_cast<float>(i)), 0.3f * static_cast<float>(i));
    // Under the tier, so it is not a hollow cone from below.
    b.AddQuad({-r * 0.7f, y, -r * 0.7f}, {r * 0.7f, y, -r * 0.7f}, {r * 0.7f, y, r * 0.7f}, {-r * 0.7f, y, r * 0.7f},
              Tint(c.foliage, 0.6f));
    // The snow cone starts at 0.45 of the tier's height, where the tier has narrowed to 0.55 of
    // its radius. At 0.58 it is just wider, and it ends just above the tip, so it covers the green
    // beneath.
    if (c.snowy) b.AddCone({0.0f, y + h * 0.45f, 0.0f}, r * 0.58f, h * 0.56f, 9, Tint(snow), 0.3f * static_cast<float>(i) + 0.2f);
  }
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeDressingTree(const DressingColours& c) {
  auto mesh = NewMesh("Tree");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddLathe({{0.3f, 0.0f}, {0.2f, 1.0f}, {0.16f, 3.2f}}, 7, Tint(c.wood, 0.6f));
  std::vector<glm::vec2> crown;
  for (int i = 0; i <= 6; ++i) {
    // Half a circle from -90 to 90 degrees in six steps. The radius is about 0 at both ends, which
    // closes the crown, and widest, 1.85, at step 3.
    const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / 6.0f;
    crown.push_back({1.85f * std::cos(a), 1.9f * std::sin(a)});
  }
  b.AddLathe(crown, 9, Tint(c.foliage, 1.0f), {0.0f, 4.4f, 0.0f});
  // Set off to one side and higher, this puff would reach x = 2.35 and y = 6.9, which the clamp
  // below brings back to 2.05 and 6.45.
  b.AddLathe(crown, 7, Tint(c.foliage, 1.12f), {0.5f, 5.0f, 0.3f});
  b.Finish();
  // The second puff only ever pokes within the box: squeeze what reaches out.
  for (MeshVertex& v : mesh->vertices) {
    v.position.x = std::clamp(v.position.x, -2.05f, 2.05f);
    v.position.z = std::clamp(v.position.z, -2.05f, 2.05f);
    v.position.y = std::min(v.position.y, 6.45f);
  }
  // The vertices were edited directly after the builder had finished, so the mesh has to be told.
  mesh->MarkChanged();
  return mesh;
}

std::shared_ptr<Mesh> MakeLog(const DressingColours& c) {
  auto mesh = NewMesh("Log");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The centre lies one radius up, so the log rests on the ground.
  b.AddCylinder({0.0f, 0.28f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.28f, 2.8f, 9, Tint(c.wood, 0.8f));
  // The cut face begins where the log ends, at 1.4, and its smaller radius leaves a rim of bark
  // around the pale wood.
  b.AddCylinder({1.41f, 0.28f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.25f, 0.02f, 9, Tint({0.8f, 0.66f, 0.45f}));
  b.AddCylinder({-1.41f, 0.28f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.25f, 0.02f, 9, Tint({0.8f, 0.66f, 0.45f}));
  // The slab is mostly sunk into the log; its top stands 0.015 above the bark.
  if (c.snowy) b.AddBox({0.0f, 0.55f, 0.0f}, {2.6f, 0.05f, 0.3f}, Tint({0.94f, 0.96f, 1.0f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeTable(const DressingColours& c) {
  auto mesh = NewMesh("Table");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddBox({0.0f, 0.8f, 0.0f}, {1.5f, 0.05f, 0.7f}, Tint(c.wood, 1.05f));
  for (float x : {-0.68f, 0.68f}) {
    // The legs reach 0.78 while the top's underside is at 0.775, so they run slightly into it and
    // leave no gap.
    for (float z : {-0.28f, 0.28f}) b.AddBox({x, 0.39f, z}, {0.07f, 0.78f, 0.07f}, Tint(c.wood, 0.7f));
  }
  b.AddBox({0.0f, 0.3f, 0.0f}, {1.36f, 0.03f, 0.6f}, Tint(c.wood, 0.85f));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeCrateStack(const DressingColours& c) {
  auto mesh = NewMesh("CrateStack");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The lower crates are turned slightly in opposite directions, so the stack looks set down by
  // hand.
  b.AddBox({-0.47f, 0.45f, 0.0f}, {0.9f, 0.9f, 0.9f}, Tint(c.wood, 1.0f), TurnY(4.0f));
  b.AddBox({0.48f, 0.45f, 0.05f}, {0.9f, 0.9f, 0.9f}, Tint(c.wood, 0.88f), TurnY(-3.0f));
  // The smaller crate's underside is at 1.28 - 0.38 = 0.9, the top of the two below, and it spans
  // the gap between them.
  b.AddBox({0.0f, 1.28f, 0.0f}, {0.78f, 0.76f, 0.78f}, Tint(c.wood, 1.1f), TurnY(12.0f));
  // Dark bands where the boards meet.
  for (float x : {-0.47f, 0.48f}) b.AddBox({x, 0.45f, 0.0f}, {0.92f, 0.08f, 0.92f}, Tint(c.wood, 0.5f));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeBollard(const DressingColours&) {
  auto mesh = NewMesh("Bollard");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The post narrows to 0.17 and then flares to a 0.24 head, which gives the lip a rope catches
  // on; the last point closes the top.
  b.AddLathe({{0.2f, 0.0f}, {0.17f, 0.55f}, {0.24f, 0.6f}, {0.24f, 0.68f}, {0.0f, 0.72f}}, 10, Tint({0.18f, 0.2f, 0.22f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeLampPost(const DressingColours&) {
  auto mesh = NewMesh("LampPost");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const std::uint32_t iron = Tint({0.16f, 0.17f, 0.18f});
  b.AddLathe({{0.14f, 0.0f}, {0.12f, 0.4f}, {0.07f, 0.5f}, {0.06f, 5.0f}}, 8, iron);
  b.AddBox({0.1f, 5.02f, 0.0f}, {0.3f, 0.05f, 0.05f}, iron);
  b.AddBox({0.2f, 5.1f, 0.0f}, {0.3f, 0.12f, 0.3f}, iron);
  // The glass gets its own submesh so it can take a different material from the iron. It ends at
  // 5.04, where the lamp's head begins.
  b.BeginSubMesh();
  b.AddBox({0.2f, 4.98f, 0.0f}, {0.22f, 0.12f, 0.22f}, Tint({1.0f, 0.86f, 0.6f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeHayBale(const DressingColours&) {
  auto mesh = NewMesh("HayBale");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddCylinder({0.0f, 0.54f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.54f, 1.4f, 12, Tint({0.82f, 0.68f, 0.36f}));
  // The end discs are half sunk into the bale and a little smaller, which leaves a rim of the
  // lighter straw.
  b.AddCylinder({0.705f, 0.54f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.5f, 0.02f, 12, Tint({0.72f, 0.58f, 0.3f}));
  b.AddCylinder({-0.705f, 0.54f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.5f, 0.02f, 12, Tint({0.72f, 0.58f, 0.3f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeTractor(const DressingColours&) {
  auto mesh = NewMesh("Tractor");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 paint{0.72f, 0.14f, 0.1f};
  const std::uint32_t tyre = Tint({0.1f, 0.1f, 0.1f});
  // The tractor faces +Z: the small wheels are at z = 1.15 and the large ones, under the cab, at
  // -0.85.
  b.AddBox({0.0f, 0.95f, 0.2f}, {0.9f, 0.7f, 2.4f}, Tint(paint));
  b.AddBox({0.0f, 1.33f, 0.9f}, {0.7f, 0.1f, 1.0f}, Tint(paint, 0.8f));
  b.AddBox({0.0f, 1.45f, -0.75f}, {1.0f, 0.06f, 0.9f}, Tint(paint, 0.9f));
  // The cab: four posts and a roof.
  for (float x : {-0.45f, 0.45f}) {
    for (float z : {-1.15f, -0.35f}) b.AddBox({x, 1.85f, z}, {0.05f, 0.8f, 0.05f}, Tint({0.15f, 0.15f, 0.15f}));
  }
  b.AddBox({0.0f, 2.3f, -0.75f}, {1.05f, 0.08f, 1.0f}, Tint(paint));
  b.AddBox({0.0f, 1.25f, -0.8f}, {0.4f, 0.3f, 0.4f}, Tint({0.2f, 0.2f, 0.2f}));
  b.AddCylinder({0.3f, 1.9f, 1.2f}, {0.0f, 1.0f, 0.0f}, 0.05f, 0.8f, 6, Tint({0.2f, 0.2f, 0.2f}));
  for (float x : {-0.8f, 0.8f}) {
    // Each wheel's centre height equals its radius, 0.75 behind and 0.4 in front, so all of them
    // touch the ground; change the two together.
    b.AddCylinder({x, 0.75f, -0.85f}, {1.0f, 0.0f, 0.0f}, 0.75f, 0.36f, 14, tyre);
    // The hub is slightly wider than the tyre and moved outwards, ending at 0.993 against 0.98, so
    // it shows on the outer face.
    b.AddCylinder({x * 1.01f, 0.75f, -0.85f}, {1.0f, 0.0f, 0.0f}, 0.4f, 0.37f, 10, Tint({0.85f, 0.7f, 0.2f}));
    b.AddCylinder({x * 0.85f, 0.4f, 1.15f}, {1.0f, 0.0f, 0.0f}, 0.4f, 0.24f, 12, tyre);
  }
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeCanyonWall(const DressingColours& c, float width, std::uint32_t seed) {
  auto mesh = NewMesh("CanyonWall");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  std::uint32_t state = seed * 747796405u + 1u;
  // Columns are about 9 wide, with at least one for a narrow wall. The step is then stretched to
  // fill the width: 40 gives 4 columns of 10.
  const int columns = std::max(1, static_cast<int>(width / 9.0f));
  const float step = width / static_cast<float>(columns);
  const glm::vec3 bands[4] = {c.stone, c.stone * glm::vec3(1.12f, 1.05f, 0.98f), c.earth, c.stone * 0.82f};
  for (int i = 0; i < columns; ++i) {
    const float x = -width * 0.5f + step * (static_cast<float>(i) + 0.5f);
    // Each column gets its own height, from 26 to 42, for a broken skyline.
    const float top = 26.0f + 16.0f * Hash01(state);
    // Starting below the ground buries the foot of the wall.
    float y = -2.0f;
    int layer = 0;
    while (y < top) {
      // Layers are 3 to 8 thick, and the last is cut to what remains below the column's top.
      const float h = std::min(top - y, 3.0f + 5.0f * Hash01(state));
      // Layers get thinner with height. Below the greatest top of 42 this stays above 4.9, so the
      // floor of 3 used in the box matters only if the heights are raised.
      const float depth = 10.0f + 4.0f * Hash01(state) - 0.12f * y;
      // The centre drifts towards +Z by 0.1 per unit of height while the depth shrinks, so the -Z
      // face steps back as it rises. Widths grow by up to 30 percent to help neighbouring columns
      // overlap.
      b.AddBox({x + (Hash01(state) - 0.5f) * 1.5f, y + h * 0.5f, (Hash01(state) - 0.5f) * 2.0f + 0.1f * y},
               {step * (1.0f + 0.3f * Hash01(state)), h, std::max(3.0f, depth)},
               Tint(bands[layer % 4], 0.9f + 0.15f * Hash01(state)));
      y += h;
      ++layer;
    }
  }
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeCabin(const DressingColours& c) {
  auto mesh = NewMesh("Cabin");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 logs = c.wood * 0.95f;
  for (int i = 0; i < 7; ++i) {
    // Courses are 0.4 apart, one log's diameter, so the logs touch. The side walls sit half a
    // course higher, which makes the ends interlock at the corners.
    const float y = 0.2f + 0.4f * static_cast<float>(i);
    b.AddCylinder({0.0f, y, 2.5f}, {1.0f, 0.0f, 0.0f}, 0.2f, 6.4f, 7, Tint(logs, 0.9f + 0.05f * static_cast<float>(i % 2)));
    b.AddCylinder({0.0f, y, -2.5f}, {1.0f, 0.0f, 0.0f}, 0.2f, 6.4f, 7, Tint(logs, 0.9f + 0.05f * static_cast<float>(i % 2)));
    b.AddCylinder({3.0f, y + 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.2f, 5.6f, 7, Tint(logs, 0.85f));
    b.AddCylinder({-3.0f, y + 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.2f, 5.6f, 7, Tint(logs, 0.85f));
  }
  // A dark core just inside the logs closes the chinks between them.
  b.AddBox({0.0f, 1.4f, 0.0f}, {5.8f, 2.8f, 4.8f}, Tint(logs, 0.6f));
  const glm::vec3 roof = c.snowy ? glm::vec3(0.94f, 0.96f, 1.0f) : c.wood * 0.6f;
  // The roof is wider and deeper than the walls, which gives it eaves; the ridge comes to 2.9 +
  // 2.4 = 5.3.
  AddRoof(b, 7.0f, 6.0f, 2.9f, 2.4f, Tint(roof), Tint(logs, 0.8f));
  // The chimney's foot, at 3.7, is under the slope across its whole width: the roof is at about
  // 3.72 even at the outer edge, so no gap shows.
  b.AddBox({2.0f, 4.6f, 1.0f}, {0.6f, 1.8f, 0.6f}, Tint(c.stone));
  b.AddBox({-1.2f, 1.0f, -2.72f}, {0.9f, 2.0f, 0.06f}, Tint(c.wood, 0.45f));
  // The window is kept apart from the logs and door so it can have a material of its own.
  b.BeginSubMesh();
  b.AddBox({1.2f, 1.6f, -2.72f}, {1.0f, 0.8f, 0.05f}, Tint({1.0f, 0.82f, 0.5f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeBarn(const DressingColours&) {
  auto mesh = NewMesh("Barn");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 red{0.58f, 0.16f, 0.12f};
  const std::uint32_t white = Tint({0.92f, 0.9f, 0.85f});
  b.AddBox({0.0f, 3.0f, 0.0f}, {10.0f, 6.0f, 14.0f}, Tint(red));
  // The roof reaches 0.5 past the walls on every side, and its ridge stands at 10.
  AddRoof(b, 11.0f, 15.0f, 6.0f, 4.0f, Tint({0.3f, 0.3f, 0.32f}), Tint(red, 0.92f));
  // The big door on the front (-Z, the side the range sees), white trim.
  b.AddBox({0.0f, 2.2f, -7.04f}, {4.0f, 4.4f, 0.08f}, Tint(red, 0.75f));
  // 47.7 degrees is the slope of the door's diagonal, atan(4.4 / 4.0); recompute it if the door's
  // size changes.
  b.AddBox({0.0f, 2.2f, -7.1f}, {4.2f, 0.2f, 0.06f}, white, TurnZ(47.7f));
  b.AddBox({0.0f, 2.2f, -7.1f}, {4.2f, 0.2f, 0.06f}, white, TurnZ(-47.7f));
  for (float x : {-2.05f, 2.05f}) b.AddBox({x, 2.2f, -7.09f}, {0.18f, 4.4f, 0.06f}, white);
  b.AddBox({0.0f, 4.45f, -7.09f}, {4.3f, 0.18f, 0.06f}, white);
  for (float x : {-5.0f, 5.0f}) b.AddBox({x, 3.0f, -7.0f}, {0.2f, 6.0f, 0.2f}, white);
  b.BeginSubMesh();
  // The loft window goes just in front of the gable, which the overhang puts at z = -7.5, not on
  // the wall at -7.
  b.AddBox({0.0f, 7.3f, -7.55f}, {1.4f, 1.2f, 0.05f}, Tint({1.0f, 0.84f, 0.52f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeSilo(const DressingColours&) {
  auto mesh = NewMesh("Silo");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 metal{0.7f, 0.72f, 0.74f};
  b.AddLathe({{2.3f, 0.0f}, {2.3f, 12.0f}}, 16, Tint(metal));
  std::vector<glm::vec2> dome;
  for (int i = 0; i <= 4; ++i) {
    // A quarter circle from the wall's top to the peak: radius 2.35 at y = 12, closing to 0 at
    // 14.6. Being 0.05 wider than the wall, the dome forms a lip.
    const float a = kPi * 0.5f * static_cast<float>(i) / 4.0f;
    dome.push_back({2.35f * std::cos(a), 12.0f + 2.6f * std::sin(a)});
  }
  b.AddLathe(dome, 16, Tint(metal, 1.1f));
  // Hoops at heights 3, 6 and 9, slightly wider than the wall so the two surfaces do not coincide.
  for (int i = 1; i < 4; ++i) b.AddLathe({{2.34f, 3.0f * static_cast<float>(i)}, {2.34f, 3.0f * static_cast<float>(i) + 0.15f}}, 16, Tint(metal, 0.75f));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeCrane(const DressingColours&) {
  auto mesh = NewMesh("Crane");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 paint{0.86f, 0.56f, 0.12f};
  for (float x : {-3.5f, 3.5f}) {
    for (float z : {-3.5f, 3.5f}) b.AddBox({x, 7.0f, z}, {0.6f, 14.0f, 0.6f}, Tint(paint, 0.9f));
    // A brace between the two legs of one side; at 55 degrees its 9.8 length covers about 5.6
    // along Z and 8 in height.
    b.AddBox({x, 7.0f, 0.0f}, {0.25f, 0.25f, 9.8f}, Tint(paint, 0.8f), TurnX(55.0f));
  }
  b.AddBox({0.0f, 14.3f, 0.0f}, {8.0f, 0.6f, 8.0f}, Tint(paint));
  b.AddBox({0.0f, 16.0f, -1.0f}, {3.5f, 3.0f, 4.0f}, Tint(paint, 1.05f));
  b.AddBox({0.0f, 16.2f, 1.05f}, {3.0f, 1.2f, 0.05f}, Tint({0.2f, 0.25f, 0.3f}));
  // The jib over the water (+Z) and its counterweight behind.
  b.AddBox({0.0f, 18.0f, 9.0f}, {1.2f, 1.2f, 22.0f}, Tint(paint));
  b.AddBox({0.0f, 18.0f, -4.0f}, {2.4f, 2.0f, 2.6f}, Tint({0.35f, 0.35f, 0.35f}));
  b.AddBox({0.0f, 22.0f, 0.0f}, {0.5f, 8.0f, 0.5f}, Tint(paint, 0.9f));
  // The stay slopes down from about 22.8 near the mast to 19.2 near the jib's tip, just above the
  // jib.
  b.AddBox({0.0f, 21.0f, 9.0f}, {0.08f, 0.08f, 19.0f}, Tint({0.2f, 0.2f, 0.2f}), TurnX(11.0f));
  // The cable runs from inside the jib, whose underside is at 17.4, down into the block below, so
  // both joints are hidden.
  b.AddBox({0.0f, 13.0f, 18.5f}, {0.05f, 9.0f, 0.05f}, Tint({0.2f, 0.2f, 0.2f}));
  b.AddBox({0.0f, 8.3f, 18.5f}, {0.6f, 0.5f, 0.6f}, Tint({0.25f, 0.25f, 0.25f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakePier(const DressingColours& c, float length) {
  auto mesh = NewMesh("Pier");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // Planks are about 1.2 wide, with at least one. They are resized to fill the length and drawn
  // 0.06 short to leave gaps: a length of 10 gives 8 planks at a pitch of 1.25, each 1.19 wide.
  const int planks = std::max(1, static_cast<int>(length / 1.2f));
  for (int i = 0; i < planks; ++i) {
    const float z = (static_cast<float>(i) + 0.5f) * length / static_cast<float>(planks);
    b.AddBox({0.0f, 0.3f, z}, {4.0f, 0.12f, length / static_cast<float>(planks) - 0.06f},
             Tint(c.wood, 0.85f + 0.1f * static_cast<float>(i % 3) / 2.0f));
  }
  // Pairs of piles stand every 4 units from z = 2, so a pier of length 2 or less has none. They
  // run from -4 to 0.4, just through the deck.
  for (float z = 2.0f; z < length; z += 4.0f) {
    for (float x : {-1.85f, 1.85f}) b.AddCylinder({x, -1.8f, z}, {0.0f, 1.0f, 0.0f}, 0.16f, 4.4f, 7, Tint(c.wood, 0.5f));
  }
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeBoat(const DressingColours& c, const glm::vec3& hull) {
  auto mesh = NewMesh("Boat");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const std::uint32_t paint = Tint(hull);
  // The main hull spans y = -0.4 to 0.9 and ends at z = 2.2; the bow's constants repeat these
  // values, so change them together.
  b.AddBox({0.0f, 0.25f, -0.8f}, {2.8f, 1.3f, 6.0f}, paint);
  // The bow: a wedge to a stem post.
  const float y0 = -0.4f, y1 = 0.9f, z0 = 2.2f, z1 = 4.4f;
  b.AddQuad({1.4f, y0, z0}, {0.0f, y0, z1}, {0.0f, y1, z1}, {1.4f, y1, z0}, paint);
  b.AddQuad({0.0f, y0, z1}, {-1.4f, y0, z0}, {-1.4f, y1, z0}, {0.0f, y1, z1}, paint);
  b.AddQuad({-1.4f, y1, z0}, {1.4f, y1, z0}, {0.0f, y1, z1}, {0.0f, y1, z1}, Tint(c.wood));
  b.AddBox({0.0f, 0.92f, -0.8f}, {2.6f, 0.05f, 5.8f}, Tint(c.wood));
  // The pale band is slightly larger than the hull all round, so it stands out from the paint
  // instead of sharing its surface.
  b.AddBox({0.0f, 0.85f, -0.8f}, {2.86f, 0.14f, 6.04f}, Tint({0.92f, 0.92f, 0.9f}));
  b.AddBox({0.0f, 1.8f, -1.8f}, {1.8f, 1.7f, 2.2f}, Tint({0.92f, 0.92f, 0.9f}));
  b.AddBox({0.0f, 1.95f, -0.68f}, {1.5f, 0.6f, 0.05f}, Tint({0.25f, 0.3f, 0.36f}));
  // The mast starts at 2.4, inside the wheelhouse whose roof is at 2.65, so its foot is hidden.
  b.AddCylinder({0.0f, 3.2f, -1.2f}, {0.0f, 1.0f, 0.0f}, 0.06f, 1.6f, 6, Tint({0.3f, 0.3f, 0.3f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeWarehouse(const DressingColours& c) {
  auto mesh = NewMesh("Warehouse");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  const glm::vec3 wall{0.45f, 0.5f, 0.52f};
  b.AddBox({0.0f, 3.5f, 0.0f}, {24.0f, 7.0f, 12.0f}, Tint(wall));
  AddRoof(b, 24.5f, 12.5f, 7.0f, 2.0f, Tint({0.3f, 0.32f, 0.34f}), Tint(wall, 0.9f));
  // Ribs of the corrugated wall and two doors on the side the range sees (-Z).
  for (int i = 0; i < 12; ++i) {
    // Ribs, doors and windows each reach a little further towards -Z, to -6.07, -6.09 and -6.105,
    // so a door covers the ribs behind it and no faces coincide.
    b.AddBox({-11.0f + 2.0f * static_cast<float>(i), 3.5f, -6.04f}, {0.12f, 7.0f, 0.06f}, Tint(wall, 0.8f));
  }
  for (float x : {-6.0f, 6.0f}) b.AddBox({x, 2.0f, -6.06f}, {4.0f, 4.0f, 0.06f}, Tint(c.wood, 0.7f));
  b.BeginSubMesh();
  // The lit windows, in their own submesh, start at 4.9, clear of the doors that end at 4.0.
  for (float x : {-9.5f, -2.5f, 2.5f, 9.5f}) b.AddBox({x, 5.3f, -6.08f}, {1.6f, 0.8f, 0.05f}, Tint({1.0f, 0.85f, 0.55f}));
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeContainerStack(const DressingColours&, std::uint32_t seed) {
  auto mesh = NewMesh("ContainerStack");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // Rust, blue, green, orange and grey paint, as a quay's boxes come.
  static const glm::vec3 kPaint[] = {{0.55f, 0.2f, 0.14f}, {0.16f, 0.3f, 0.5f}, {0.2f, 0.42f, 0.3f}, {0.78f, 0.42f, 0.14f},
                                     {0.5f, 0.52f, 0.54f}};
  // The added 1 keeps seed 0 from starting at zero, where the generator below would stay.
  std::uint32_t h = seed * 2654435761u + 1u;
  // The same steps as Hash01, but returning the whole number so that it can be reduced with a
  // remainder.
  auto next = [&h] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  for (float x : {-1.3f, 1.3f}) {
    // Each of the two columns is 1 to 3 boxes high, drawn separately.
    const int high = 1 + static_cast<int>(next() % 3u);
    for (int level = 0; level < high; ++level) {
      // The divisor must match the number of colours in kPaint.
      const glm::vec3 paint = kPaint[next() % 5u];
      // Levels are 2.6 apart for boxes 2.56 high, which leaves a dark line between stacked
      // containers.
      const float y = 1.3f + 2.6f * static_cast<float>(level);
      b.AddBox({x, y, 0.0f}, {2.4f, 2.56f, 12.0f}, Tint(paint));
      // Ribs down the long sides and the doors' bars at the end towards +Z.
      for (int i = 0; i < 10; ++i) {
        const float z = -5.4f + 1.2f * static_cast<float>(i);
        for (float side : {-1.0f, 1.0f}) b.AddBox({x + side * 1.21f, y, z}, {0.04f, 2.4f, 0.12f}, Tint(paint, 0.8f));
      }
      for (float bar : {-0.6f, 0.6f}) b.AddBox({x + bar, y, 6.01f}, {0.06f, 2.4f, 0.04f}, Tint(paint, 0.7f));
    }
  }
  return Finished(mesh, b);
}

std::shared_ptr<Mesh> MakeQuayWall(const DressingColours& c, float width) {
  auto mesh = NewMesh("QuayWall");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The wall reaches from -4 up to 0.1, so most of it stands below ground level.
  b.AddBox({0.0f, -1.95f, 0.0f}, {width, 4.1f, 1.2f}, Tint(c.stone, 0.9f));
  // The kerb is sunk partly into the wall's top and juts 0.05 past its +Z face.
  b.AddBox({0.0f, 0.12f, 0.5f}, {width, 0.12f, 0.3f}, Tint(c.stone, 1.15f));
  return Finished(mesh, b);
}

}  // namespace marksman
