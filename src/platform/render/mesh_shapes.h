// The meshes the game builds by code: primitives centred on their origin
// (box, cylinder, sphere, capsule, plane), a terrain from a height function,
// and props that stand on their origin (bottle, crate, barrel, cart, tree).
//
// Props have more than one sub-mesh, each meant for its own material:
//   bottle: 0 glass body, 1 cap and label (vertex-tinted)
//   crate:  0 boards, 1 frame
//   barrel: 0 staves and lids, 1 iron hoops
//   cart:   0 wooden bed and handles, 1 wheels and axle
//   tree:   0 trunk, 1 foliage (vertex-tinted shades of the material colour)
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
std::shared_ptr<Mesh> MakeTerrain(const TerrainDef& def);

/// A glass bottle `height` metres tall (about 0.3 for a beer bottle).
std::shared_ptr<Mesh> MakeBottle(float height = 0.3f, const glm::vec4& capColor = {0.85f, 0.15f, 0.1f, 1.0f},
                                 const glm::vec4& labelColor = {0.95f, 0.9f, 0.75f, 1.0f});
/// A wooden crate with edge `size` metres.
std::shared_ptr<Mesh> MakeCrate(float size = 1.0f);
/// A bulging barrel standing on its base.
std::shared_ptr<Mesh> MakeBarrel(float height = 1.0f, float radius = 0.35f);
/// A two-wheeled hand cart about 2 m long, its bed along +Z.
std::shared_ptr<Mesh> MakeCart();

enum class TreeKind { Pine, Round };
/// A low-poly tree; `seed` varies its shape.
std::shared_ptr<Mesh> MakeTree(float height = 5.0f, TreeKind kind = TreeKind::Pine, std::uint32_t seed = 1);

}  // namespace marksman::platform
