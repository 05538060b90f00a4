/*
 * Builds meshes from numbers alone: each shape starts as a named empty mesh, is filled through a
 * MeshBuilder and is closed with Finish before it is returned. The round shapes turn a profile of
 * (distance from the Y axis, height) points around that axis, and fine ones carry a chain of
 * simpler copies for when they are small on screen. The plane and the terrain lay their vertices
 * row by row and compute triangle indices from that order, so the two loops must agree. The
 * terrain also records index ranges that the renderer later splits into lit and shadowed parts.
 */
#include "platform/render/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marksman::platform {

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

std::shared_ptr<Mesh> NewMesh(const char* name) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name;
  return mesh;
}

// Changes `mesh` in place and returns the same pointer, so calls can be chained: the middle
// version first receives the coarsest one, then is itself attached to the full mesh. Each mesh
// thereby owns the next simpler one. `mesh` must not be null.
std::shared_ptr<Mesh> WithLowDetail(std::shared_ptr<Mesh> mesh, std::shared_ptr<Mesh> low, float below) {
  mesh->lowDetail = std::move(low);
  mesh->lowDetailBelow = below;
  return mesh;
}

std::shared_ptr<Mesh> MakeBox(const glm::vec3& size) {
  auto mesh = NewMesh("Box");
  MeshBuilder b(*mesh);
  b.AddBox(glm::vec3(0.0f), size);
  b.Finish();
  return mesh;
}

namespace {

std::shared_ptr<Mesh> BuildCylinder(float radius, float height, int segments) {
  auto mesh = NewMesh("Cylinder");
  MeshBuilder b(*mesh);
  b.AddLathe({{radius, -height * 0.5f}, {radius, height * 0.5f}}, std::max(3, segments), 0xFFFFFFFFu,
             glm::vec3(0.0f), true, true);
  b.Finish();
  return mesh;
}

std::shared_ptr<Mesh> BuildSphere(float radius, int rings, int segments) {
  auto mesh = NewMesh("Sphere");
  rings = std::max(2, rings);
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    // Runs from the bottom pole to the top: 2 rings give the angles -90, 0 and 90 degrees, so the
    // points (0, -r), (r, 0) and (0, r).
    float a = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  // The cosine of a float's half pi is tiny but not zero; setting it puts both poles exactly on
  // the axis.
  profile.front().x = 0.0f;
  profile.back().x = 0.0f;
  MeshBuilder b(*mesh);
  b.AddLathe(profile, std::max(3, segments));
  // Pole normals come out flat from the profile's end points; a sphere's are its radius.
  for (MeshVertex& v : mesh->vertices) v.normal = glm::normalize(v.position);
  b.Finish();
  return mesh;
}

}  // namespace

std::shared_ptr<Mesh> MakeCylinder(float radius, float height, int segments) {
  auto mesh = BuildCylinder(radius, height, segments);
  // Below 12 segments, half would be 5 or fewer, no simpler than the coarsest copy. The default 24
  // gives versions of 24, 12 and 5 segments.
  if (segments < 12) return mesh;
  auto low = WithLowDetail(BuildCylinder(radius, height, segments / 2), BuildCylinder(radius, height, 5),
                           kLowestDetailBelow);
  return WithLowDetail(mesh, low, kLowDetailBelow);
}

std::shared_ptr<Mesh> MakeSphere(float radius, int rings, int segments) {
  auto mesh = BuildSphere(radius, rings, segments);
  if (segments < 12) return mesh;
  // The default 12 rings by 24 segments become 6 by 12, then 3 by 5; the floor of 3 keeps the
  // middle version from having fewer rings than the coarsest.
  auto low = WithLowDetail(BuildSphere(radius, std::max(3, rings / 2), segments / 2), BuildSphere(radius, 3, 5),
                           kLowestDetailBelow);
  return WithLowDetail(mesh, low, kLowDetailBelow);
}

namespace {
// `capRings` must be at least 1, since both loops divide by it; the callers pass 6, 3 and 1.
std::shared_ptr<Mesh> BuildCapsule(float radius, float height, int segments, int capRings) {
  auto mesh = NewMesh("Capsule");
  height = std::max(height, 2.0f * radius);
  // Half the straight part's length: radius 0.5 and height 2 give 0.5, with the caps reaching -1
  // and 1. Raising the height first keeps this from going negative, which would break the
  // std::clamp below.
  const float half = height * 0.5f - radius;
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= capRings; ++i) {
    float a = -kPi * 0.5f + (kPi * 0.5f) * static_cast<float>(i) / capRings;
    profile.push_back({radius * std::cos(a), -half + radius * std::sin(a)});
  }
  // Begins at the upper cap's widest ring. The lower cap ended on its own widest ring at -half, so
  // the band between the two is the straight wall.
  for (int i = 0; i <= capRings; ++i) {
    float a = (kPi * 0.5f) * static_cast<float>(i) / capRings;
    profile.push_back({radius * std::cos(a), half + radius * std::sin(a)});
  }
  profile.front().x = 0.0f;
  profile.back().x = 0.0f;
  MeshBuilder b(*mesh);
  b.AddLathe(profile, std::max(3, segments));
  for (MeshVertex& v : mesh->vertices) {
    // The nearest point on the line between the cap centres: level with a wall vertex, whose
    // normal is then horizontal, and the cap's centre for a cap vertex.
    glm::vec3 c(0.0f, std::clamp(v.position.y, -half, half), 0.0f);
    glm::vec3 d = v.position - c;
    // A vertex on that line has no direction to normalise and keeps the normal it had.
    if (glm::length(d) > 1e-6f) v.normal = glm::normalize(d);
  }
  b.Finish();
  return mesh;
}
}  // namespace

std::shared_ptr<Mesh> MakeCapsule(float radius, float height, int segments) {
  auto mesh = BuildCapsule(radius, height, segments, 6);
  if (segments < 12) return mesh;
  auto low = WithLowDetail(BuildCapsule(radius, height, segments / 2, 3), BuildCapsule(radius, height, 5, 1),
                           kLowestDetailBelow);
  return WithLowDetail(mesh, low, kLowDetailBelow);
}

std::shared_ptr<Mesh> MakePlane(const glm::vec2& size, int subdivisions, float uvTiles) {
  auto mesh = NewMesh("Plane");
  subdivisions = std::clamp(subdivisions, 1, 1024);
  MeshBuilder b(*mesh);
  // Squares need one more vertex than their count on each side: 2 subdivisions make 3 by 3
  // vertices.
  const int n = subdivisions + 1;
  for (int zi = 0; zi < n; ++zi) {
    for (int xi = 0; xi < n; ++xi) {
      float u = static_cast<float>(xi) / static_cast<float>(subdivisions);
      float v = static_cast<float>(zi) / static_cast<float>(subdivisions);
      b.AddVertex({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y}, {0.0f, 1.0f, 0.0f}, {u * uvTiles, v * uvTiles});
    }
  }
  for (int zi = 0; zi < subdivisions; ++zi) {
    for (int xi = 0; xi < subdivisions; ++xi) {
      // With 2 subdivisions, the square at (1, 1) has i = 4 and the corners 4, 5, 7 and 8.
      auto i = static_cast<std::uint32_t>(zi * n + xi);
      auto un = static_cast<std::uint32_t>(n);
      // cross(+Z step, +X step) is +Y: the plane faces up.
      b.AddTriangle(i, i + un, i + un + 1);
      b.AddTriangle(i, i + un + 1, i + 1);
    }
  }
  b.Finish();
  return mesh;
}

std::shared_ptr<Mesh> MakeTerrain(const TerrainDef& def) {
  auto mesh = NewMesh("Terrain");
  mesh->ground = true;
  const int res = std::clamp(def.resolution, 1, 1024);
  const int n = res + 1;
  const glm::vec2 step = def.size / static_cast<float>(res);
  // A missing height function, or a NaN or infinite result, counts as height 0, so no such value
  // reaches positions or normals.
  auto heightAt = [&](float x, float z) {
    if (!def.height) return 0.0f;
    float h = def.height(x, z);
    return std::isfinite(h) ? h : 0.0f;
  };
  std::vector<MeshVertex> grid;
  grid.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int zi = 0; zi < n; ++zi) {
    for (int xi = 0; xi < n; ++xi) {
      float x = -def.size.x * 0.5f + step.x * static_cast<float>(xi);
      float z = -def.size.y * 0.5f + step.y * static_cast<float>(zi);
      float y = heightAt(x, z);
      // Normal from central differences of the height function.
      float dx = heightAt(x + step.x, z) - heightAt(x - step.x, z);
      float dz = heightAt(x, z + step.y) - heightAt(x, z - step.y);
      // Ground rising 1 m per metre along x gives (-1, 1, 0) before normalising, an up-component
      // of about 0.71. At the border the samples lie one step outside the terrain, so `height` is
      // asked there too.
      glm::vec3 normal = glm::normalize(glm::vec3(-dx / (2.0f * step.x), 1.0f, -dz / (2.0f * step.y)));
      std::uint32_t color = 0xFFFFFFFFu;
      if (def.tint) color = PackColor(def.tint(y, normal.y));
      float u = static_cast<float>(xi) / static_cast<float>(res);
      float v = static_cast<float>(zi) / static_cast<float>(res);
      grid.push_back({{x, y, z}, normal, {u * def.uvTiles, v * def.uvTiles}, color});
    }
  }
  // In square chunks (sub-meshes sharing the one material), so the parts
  // behind the camera or to its sides are not drawn; each chunk in tiles
  // of a few squares, one after another. Each chunk has its own block of
  // vertices (its edges repeat its neighbours'): a draw of a chunk or of
  // some of its tiles spans only the vertices it uses, which is all a
  // software renderer's vertex stage then runs over.
  MeshBuilder b(*mesh);
  const int chunks = res >= 32 ? 4 : 1;
  for (int cz = 0; cz < chunks; ++cz) {
    for (int cx = 0; cx < chunks; ++cx) {
      if (chunks > 1) b.BeginSubMesh();
      // Dividing after multiplying shares out the remainder without gaps: resolution 33 splits at
      // 0, 8, 16, 24 and 33.
      const int z0 = cz * res / chunks, z1 = (cz + 1) * res / chunks;
      const int x0 = cx * res / chunks, x1 = (cx + 1) * res / chunks;
      // Taken before this chunk's vertices are added, as its indices count from here.
      const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
      const auto w = static_cast<std::uint32_t>(x1 - x0 + 1);
      for (int zi = z0; zi <= z1; ++zi) {
        for (int xi = x0; xi <= x1; ++xi) mesh->vertices.push_back(grid[static_cast<std::size_t>(zi * n + xi)]);
      }
      // Tiles must be stored in rising index order, each range unbroken: the renderer finds a
      // chunk's first tile by binary search and joins neighbouring ranges into one draw. A
      // 16-square chunk has 6 tiles a side, the last one square wide.
      for (int tz = z0; tz < z1; tz += kTerrainTileSquares) {
        for (int tx = x0; tx < x1; tx += kTerrainTileSquares) {
          Mesh::Tile tile;
          tile.firstIndex = static_cast<std::uint32_t>(mesh->indices.size());
          tile.min = glm::vec3(1e30f);
          tile.max = glm::vec3(-1e30f);
          for (int zi = tz; zi < std::min(tz + kTerrainTileSquares, z1); ++zi) {
            for (int xi = tx; xi < std::min(tx + kTerrainTileSquares, x1); ++xi) {
              // Rows here are `w` vertices long, the chunk's own width, not the whole grid's `n`.
              const auto i = base + static_cast<std::uint32_t>(zi - z0) * w + static_cast<std::uint32_t>(xi - x0);
              b.AddTriangle(i, i + w, i + w + 1);
              b.AddTriangle(i, i + w + 1, i + 1);
              for (std::uint32_t corner : {i, i + 1, i + w, i + w + 1}) {
                tile.min = glm::min(tile.min, mesh->vertices[corner].position);
                tile.max = glm::max(tile.max, mesh->vertices[corner].position);
              }
            }
          }
          tile.indexCount = static_cast<std::uint32_t>(mesh->indices.size()) - tile.firstIndex;
          mesh->tiles.push_back(tile);
        }
      }
    }
  }
  b.Finish();
  return mesh;
}


}  // namespace marksman::platform
