// The game's props, built by code, each standing on its origin: bottle, crate,
// barrel, cart, tree. Each has more than one sub-mesh, meant for its own material:
//   bottle: 0 glass body, 1 cap and label (vertex-tinted)
//   crate:  0 boards, 1 frame
//   barrel: 0 staves and lids, 1 iron hoops
//   cart:   0 wooden bed and handles, 1 wheels and axle
//   tree:   0 trunk, 1 foliage (vertex-tinted shades of the material colour)
// Each comes with simpler versions drawn when it is small on screen.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/render/mesh_shapes.h"

namespace marksman {

/// A glass bottle `height` metres tall (about 0.3 for a beer bottle).
std::shared_ptr<platform::Mesh> MakeBottle(float height = 0.3f, const glm::vec4& capColor = {0.85f, 0.15f, 0.1f, 1.0f},
                                 const glm::vec4& labelColor = {0.95f, 0.9f, 0.75f, 1.0f});
/// A wooden crate with edge `size` metres.
std::shared_ptr<platform::Mesh> MakeCrate(float size = 1.0f);
/// A bulging barrel standing on its base.
std::shared_ptr<platform::Mesh> MakeBarrel(float height = 1.0f, float radius = 0.35f);
/// A two-wheeled hand cart about 2 m long, its bed along +Z.
std::shared_ptr<platform::Mesh> MakeCart();

enum class TreeKind { Pine, Round };
/// A low-poly tree; `seed` varies its shape.
std::shared_ptr<platform::Mesh> MakeTree(float height = 5.0f, TreeKind kind = TreeKind::Pine, std::uint32_t seed = 1);

}  // namespace marksman
