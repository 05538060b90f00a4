#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "assets/prop_meshes.h"
#include "platform/render/mesh_shapes.h"

namespace marksman::platform {
namespace {

struct Maker {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  int subMeshes;
  bool closedConvex;  // every face points away from the centre of its bounds
};

const Maker kMakers[] = {
    {"box", [] { return MakeBox({1, 2, 3}); }, 1, true},
    {"cylinder", [] { return MakeCylinder(0.5f, 2.0f, 16); }, 1, true},
    {"sphere", [] { return MakeSphere(0.5f, 10, 16); }, 1, true},
    {"capsule", [] { return MakeCapsule(0.5f, 2.0f, 16); }, 1, true},
    {"plane", [] { return MakePlane({4, 4}, 3, 2.0f); }, 1, false},
    {"terrain", [] {
       TerrainDef d;
       d.size = {20, 20};
       d.resolution = 8;
       d.height = [](float x, float z) { return 0.1f * x + 0.05f * z; };
       return MakeTerrain(d);
     }, 1, false},
    {"bottle", [] { return MakeBottle(); }, 2, false},
    {"crate", [] { return MakeCrate(); }, 2, false},
    {"barrel", [] { return MakeBarrel(); }, 2, false},
    {"cart", [] { return MakeCart(); }, 2, false},
    {"pine", [] { return MakeTree(5.0f, TreeKind::Pine, 3); }, 2, false},
    {"round tree", [] { return MakeTree(5.0f, TreeKind::Round, 3); }, 2, false},
};

TEST(Meshes, EveryMakerBuildsAWellFormedMesh) {
  for (const Maker& m : kMakers) {
    SCOPED_TRACE(m.name);
    std::shared_ptr<Mesh> mesh = m.make();
    ASSERT_FALSE(mesh->vertices.empty());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
    for (const MeshVertex& v : mesh->vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    // The sub-meshes cover the indices end to end, one material slot each.
    ASSERT_EQ(mesh->SubMeshCount(), m.subMeshes);
    std::uint32_t next = 0;
    for (int s = 0; s < mesh->SubMeshCount(); ++s) {
      SubMesh sub = mesh->GetSubMesh(s);
      EXPECT_EQ(sub.firstIndex, next);
      EXPECT_GT(sub.indexCount, 0u);
      next += sub.indexCount;
    }
    EXPECT_EQ(next, mesh->indices.size());
    EXPECT_GT(mesh->boundsRadius(), 0.0f);
  }
}

TEST(Meshes, ClosedShapesFaceOutwardsAndTheirNormalsAgree) {
  for (const Maker& m : kMakers) {
    if (!m.closedConvex) continue;
    SCOPED_TRACE(m.name);
    std::shared_ptr<Mesh> mesh = m.make();
    const glm::vec3 c = mesh->boundsCenter();
    int facing = 0;
    int triangles = 0;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
      const MeshVertex& a = mesh->vertices[mesh->indices[t]];
      const MeshVertex& b = mesh->vertices[mesh->indices[t + 1]];
      const MeshVertex& d = mesh->vertices[mesh->indices[t + 2]];
      glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::length(n) < 1e-7f) continue;  // the sliver at a pole
      ++triangles;
      glm::vec3 centroid = (a.position + b.position + d.position) / 3.0f;
      if (glm::dot(n, centroid - c) > 0.0f) ++facing;
      // The shading normals lean the same way as the face.
      EXPECT_GT(glm::dot(glm::normalize(n), a.normal + b.normal + d.normal), 0.0f);
    }
    EXPECT_EQ(facing, triangles);
  }
}

TEST(Meshes, PrimitivesHaveTheAskedSizeAndPropsStandOnTheirOrigin) {
  auto box = MakeBox({1, 2, 3});
  EXPECT_EQ(box->boundsMin(), glm::vec3(-0.5f, -1.0f, -1.5f));
  EXPECT_EQ(box->boundsMax(), glm::vec3(0.5f, 1.0f, 1.5f));
  auto capsule = MakeCapsule(0.25f, 2.0f);
  EXPECT_NEAR(capsule->boundsMax().y, 1.0f, 1e-5f);
  EXPECT_NEAR(capsule->boundsMax().x, 0.25f, 1e-5f);
  // A capsule shorter than its two ends is a sphere, not a shape turned inside out.
  auto ball = MakeCapsule(0.5f, 0.2f);
  EXPECT_NEAR(ball->boundsMax().y, 0.5f, 1e-5f);
  for (auto mesh : {MakeBottle(0.3f), MakeCrate(1.0f), MakeBarrel(1.0f), MakeCart(), MakeTree(5.0f)}) {
    SCOPED_TRACE(mesh->name);
    EXPECT_NEAR(mesh->boundsMin().y, 0.0f, 1e-4f);
  }
  EXPECT_NEAR(MakeBottle(0.3f)->boundsMax().y, 0.3f, 1e-4f);
  EXPECT_NEAR(MakeTree(5.0f, TreeKind::Pine)->boundsMax().y, 5.0f, 0.8f);
}

TEST(Meshes, TerrainFollowsItsHeightFunctionAndSurvivesBadHeights) {
  TerrainDef d;
  d.size = {10, 10};
  d.resolution = 10;
  d.height = [](float x, float z) { return x > 4.5f ? std::nanf("") : 0.5f * x + z; };
  auto mesh = MakeTerrain(d);
  ASSERT_EQ(mesh->vertices.size(), 121u);
  EXPECT_EQ(mesh->TriangleCount(), 200u);
  const MeshVertex& v = mesh->vertices[5 * 11 + 3];  // x = -2, z = 0
  EXPECT_NEAR(v.position.x, -2.0f, 1e-5f);
  EXPECT_NEAR(v.position.y, -1.0f, 1e-5f);
  // The slope rises along +x and +z, so the surface tips towards -x and -z.
  EXPECT_LT(v.normal.x, 0.0f);
  EXPECT_LT(v.normal.z, 0.0f);
  // A height that is not a number comes out flat instead of poisoning the mesh.
  for (const MeshVertex& w : mesh->vertices) ASSERT_TRUE(std::isfinite(w.position.y) && std::isfinite(w.normal.y));

  // A big terrain comes in chunks with their own bounds, so each can be skipped when out of view.
  d.size = {100, 100};
  d.resolution = 64;
  d.height = {};
  auto big = MakeTerrain(d);
  ASSERT_EQ(big->SubMeshCount(), 16);
  std::uint32_t covered = 0;
  for (int i = 0; i < 16; ++i) {
    SubMesh part = big->GetSubMesh(i);
    covered += part.indexCount;
    EXPECT_NEAR(part.radius, std::sqrt(2.0f) * 25.0f * 0.5f, 0.01f);
    EXPECT_LT(std::max(std::abs(part.centre.x), std::abs(part.centre.z)), 50.0f);
  }
  EXPECT_EQ(covered, big->indices.size());
  EXPECT_NEAR(big->GetSubMesh(0).centre.x, -37.5f, 0.01f);
  EXPECT_NEAR(big->GetSubMesh(15).centre.z, 37.5f, 0.01f);
}

}  // namespace
}  // namespace marksman::platform

namespace marksman::platform {
namespace {

TEST(Meshes, SmallOnScreenTheSimplerVersionsAreDrawn) {
  for (const Maker& m : kMakers) {
    SCOPED_TRACE(m.name);
    std::shared_ptr<Mesh> mesh = m.make();
    // Each simpler version keeps the material slots and has fewer triangles.
    int levels = 0;
    for (const Mesh* level = mesh.get(); level->lowDetail; level = level->lowDetail.get()) {
      EXPECT_EQ(level->lowDetail->SubMeshCount(), level->SubMeshCount());
      EXPECT_LT(level->lowDetail->TriangleCount(), level->TriangleCount());
      EXPECT_GT(level->lowDetailBelow, level->lowDetail->lowDetailBelow);
      ++levels;
    }
    EXPECT_EQ(&mesh->ForScreenSize(1000.0f), mesh.get());
    if (levels > 0) {
      EXPECT_NE(&mesh->ForScreenSize(2.0f), mesh.get());
    }
  }
  EXPECT_EQ(MakeBox()->lowDetail, nullptr);  // nothing simpler than a box
}

}  // namespace
}  // namespace marksman::platform
