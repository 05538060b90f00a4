// The set dressing of the ranges, built by code: what stands at the shooting
// position, beside and behind the targets, and the large pieces that make
// each environment a place (canyon walls, a cabin, a barn, cranes, boats).
// Every piece is one mesh whose colours are vertex tints, so a whole piece is
// one draw with one white material; pieces that glow (lamps, windows) put the
// glowing faces in a second sub-mesh meant for an emissive material:
//   sub-mesh 0  the piece, vertex-tinted, for a white matte material
//   sub-mesh 1  glowing faces (lamps and windows only)
// Each piece stands on its origin and lies within the box its maker's comment
// gives (width along X, height, depth along Z, centred on X and Z): the level
// maker keeps those boxes out of every line of sight to a target.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/render/mesh.h"

namespace marksman {

/// The colours a place's pieces are tinted with.
struct DressingColours {
  glm::vec3 wood{0.55f, 0.38f, 0.22f};
  glm::vec3 earth{0.45f, 0.38f, 0.28f};
  glm::vec3 stone{0.5f, 0.48f, 0.45f};
  glm::vec3 foliage{0.2f, 0.38f, 0.2f};
  glm::vec3 canvas{0.7f, 0.62f, 0.45f};  ///< sandbags
  bool snowy = false;                   ///< snow on trees, roofs and rocks
};

// At the shooting position and near the targets (boxes in metres).
/// A shooting bench with a rest and an ammunition box: 1.8 x 0.95 x 0.8.
std::shared_ptr<platform::Mesh> MakeShootingBench(const DressingColours& c);
/// Two rows of sandbags: 2.2 x 0.5 x 0.6.
std::shared_ptr<platform::Mesh> MakeSandbags(const DressingColours& c);
/// An earth bank behind a target, faced with planks: 4 x 1.4 x 2.
std::shared_ptr<platform::Mesh> MakeBerm(const DressingColours& c);
/// One section of post-and-rail fence: 3 x 1.2 x 0.2.
std::shared_ptr<platform::Mesh> MakeFence(const DressingColours& c);
/// A boulder: 1.8 x 1.1 x 1.6; `seed` varies its shape.
std::shared_ptr<platform::Mesh> MakeRock(const DressingColours& c, std::uint32_t seed);
/// A saguaro with two arms: 1.4 x 3.2 x 0.7.
std::shared_ptr<platform::Mesh> MakeCactus(const DressingColours& c);
/// A pine of three tiers (snow on them when snowy): 3.2 x 7 x 3.2.
std::shared_ptr<platform::Mesh> MakeDressingPine(const DressingColours& c);
/// A round-crowned tree: 4.2 x 6.5 x 4.2.
std::shared_ptr<platform::Mesh> MakeDressingTree(const DressingColours& c);
/// A felled log on its side: 3 x 0.6 x 0.7.
std::shared_ptr<platform::Mesh> MakeLog(const DressingColours& c);
/// A plank table with a shelf under it: 1.6 x 0.85 x 0.8.
std::shared_ptr<platform::Mesh> MakeTable(const DressingColours& c);
/// Three stacked crates: 2 x 1.7 x 1.2.
std::shared_ptr<platform::Mesh> MakeCrateStack(const DressingColours& c);
/// A mooring bollard: 0.5 x 0.8 x 0.5.
std::shared_ptr<platform::Mesh> MakeBollard(const DressingColours& c);
/// A quay lamp post with its lamp in sub-mesh 1: 0.8 x 5.4 x 0.8.
std::shared_ptr<platform::Mesh> MakeLampPost(const DressingColours& c);
/// A round hay bale on its side: 1.6 x 1.1 x 1.2.
std::shared_ptr<platform::Mesh> MakeHayBale(const DressingColours& c);
/// A small farm tractor facing +Z: 2 x 2.4 x 3.4.
std::shared_ptr<platform::Mesh> MakeTractor(const DressingColours& c);

// The environments' large pieces, far from the targets.
/// A stretch of layered canyon wall, `width` metres along X, about 40 m tall and 14 deep.
std::shared_ptr<platform::Mesh> MakeCanyonWall(const DressingColours& c, float width, std::uint32_t seed);
/// A log cabin with a snowy roof and a lit window (sub-mesh 1): 7 x 5.5 x 6.
std::shared_ptr<platform::Mesh> MakeCabin(const DressingColours& c);
/// A red barn with a lit window (sub-mesh 1): 12 x 10 x 16.
std::shared_ptr<platform::Mesh> MakeBarn(const DressingColours& c);
/// A grain silo: 5 x 15 x 5.
std::shared_ptr<platform::Mesh> MakeSilo(const DressingColours& c);
/// A harbour crane on legs with its jib along +Z: 8 x 26 x 24.
std::shared_ptr<platform::Mesh> MakeCrane(const DressingColours& c);
/// A wooden pier `length` metres along +Z from its origin, 4 m wide, its deck at 0.3.
std::shared_ptr<platform::Mesh> MakePier(const DressingColours& c, float length);
/// A small fishing boat on its waterline, bow along +Z: 3.2 x 4 x 9.
std::shared_ptr<platform::Mesh> MakeBoat(const DressingColours& c, const glm::vec3& hull);
/// A long shed with lit windows (sub-mesh 1): 24 x 9 x 12.
std::shared_ptr<platform::Mesh> MakeWarehouse(const DressingColours& c);
/// Two columns of shipping containers, one to three high (`seed` picks the
/// heights and paints), their length along Z: 5 x 7.8 x 12.
std::shared_ptr<platform::Mesh> MakeContainerStack(const DressingColours& c, std::uint32_t seed);
/// A quay edge: a stone wall `width` metres along X, its top at 0.1, its face towards +Z going down to -4.
std::shared_ptr<platform::Mesh> MakeQuayWall(const DressingColours& c, float width);

}  // namespace marksman
