// Meshes built by code: primitives centred on their origin (box, cylinder,
// sphere, capsule, plane), a terrain from a height function, and the helpers
// a builder of further shapes uses (the game's props: assets/prop_meshes.h).
// A terrain of resolution 32 or more comes in 16 square chunks, all drawn
// with the renderer's one material (a sub-mesh past the last material uses
// the last), each skipped on its own when out of view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "platform/render/mesh.h"

namespace marksman::platform {

/// A box of `size` metres centred on the origin.
std::shared_ptr<Mesh> MakeBox(const glm::vec3& size = glm::vec3(1.0f));
/// A cylinder along Y, `height` metres tall, centred. `segments` >= 3.
std::shared_ptr<Mesh> MakeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
/// A UV sphere. `rings` >= 2, `segments` >= 3.
std::shared_ptr<Mesh> MakeSphere(float radius = 0.5f, int rings = 12, int segments = 24);
/// A capsule along Y, `height` metres from end to end (at least 2 * radius), centred.
std::shared_ptr<Mesh> MakeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24);
/// A flat plane in XZ facing up, `size` metres, split into `subdivisions` squares per side;
/// its UVs repeat `uvTiles` times across it.
std::shared_ptr<Mesh> MakePlane(const glm::vec2& size = {10.0f, 10.0f}, int subdivisions = 1, float uvTiles = 1.0f);

struct TerrainDef {
  glm::vec2 size{100.0f, 100.0f};  ///< metres in X and Z, centred on the origin
  int resolution = 64;             ///< squares per side [Limit: 1..1024]
  /// Height in metres at world-space (x, z) of the terrain; flat when empty.
  std::function<float(float x, float z)> height;
  float uvTiles = 10.0f;  ///< texture repeats across the terrain
  /// Vertex tint from the height and the up-component of the normal (0..1);
  /// white when empty. Lets grass give way to rock on slopes.
  std::function<glm::vec4(float height, float upness)> tint;
};
/// Squares along each side of a terrain's tiles (Mesh::tiles): 3 is about
/// 22 m on a level's ground, small enough that most of it lies beyond every shadow.
inline constexpr int kTerrainTileSquares = 3;
/// The mesh is marked as ground (Mesh::ground): the renderer mixes in the
/// look's `groundAlt` by large patches and fades the texture with distance.
/// Its indices come in tiles of kTerrainTileSquares squares a side (Mesh::tiles).
std::shared_ptr<Mesh> MakeTerrain(const TerrainDef& def);

/// Screen sizes (pixels across) below which a mesh's next simpler version is drawn.
inline constexpr float kLowDetailBelow = 90.0f;
inline constexpr float kLowestDetailBelow = 28.0f;
/// An empty mesh named `name`, for a builder to fill.
std::shared_ptr<Mesh> NewMesh(const char* name);
/// `mesh` with `low` drawn in its place below `below` pixels across; returns `mesh`.
std::shared_ptr<Mesh> WithLowDetail(std::shared_ptr<Mesh> mesh, std::shared_ptr<Mesh> low, float below);

}  // namespace marksman::platform
