// The player's guns as models built by code: a description of each gun (its
// parts as boxes, cylinders and balls in the gun's own space, the colour of
// each surface, where the muzzle is and how the action moves) and the meshes
// made from it. The view model in the hands and the gun panel's side-view
// picture are both made from the same description, so they always agree.
//
// Gun space: metres, the receiver's middle at the origin, +Z out of the
// muzzle, +Y up, +X to the gun's right (the bolt handle's side).
// Depends on the render layer's mesh builder only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/mesh.h"

namespace marksman {

/// What a part is made of; each has its own material and colour.
enum class GunSurface { Steel, Wood, Polymer, Accent, Glove, Sleeve, Lens, Count };
inline constexpr std::size_t kGunSurfaceCount = static_cast<std::size_t>(GunSurface::Count);

/// Parts that move together: the frame, the rifle's bolt, the shotgun's pump
/// (with the hand on it).
enum class GunGroup { Frame, Bolt, Pump, Count };
inline constexpr std::size_t kGunGroupCount = static_cast<std::size_t>(GunGroup::Count);

enum class GunShape { Box, Cylinder, Ball };

/// What the gun's role in the model is; the tests and the picture look for these.
enum class GunPartKind { Receiver, Barrel, Stock, Scope, Lens, Bolt, Pump, Magazine, Fitting, Hand };

struct GunPart {
  std::string name;
  GunPartKind kind = GunPartKind::Fitting;
  GunShape shape = GunShape::Box;
  GunSurface surface = GunSurface::Steel;
  GunGroup group = GunGroup::Frame;
  /// Middle of the part, gun space.
  glm::vec3 centre{0.0f};
  /// Box: its size; metres.
  glm::vec3 size{0.0f};
  /// Box: its turn about X (the pitch of a grip or a stock), degrees, positive tips the front down.
  float pitch = 0.0f;
  /// Cylinder: its axis (unit), radius and length; ball: radius. Metres.
  glm::vec3 axis{0.0f, 0.0f, 1.0f};
  float radius = 0.0f;
  float length = 0.0f;
};

/// How the action moves after a shot.
enum class GunAction { Bolt, Pump };

struct GunModel {
  std::string name;
  /// 0 sniper family, 1 shotgun family; `look` is the build within the family.
  int category = 0;
  int look = 0;
  std::vector<GunPart> parts;
  /// Colour of each surface, RGBA 0..1.
  std::array<glm::vec4, kGunSurfaceCount> colors{};
  /// Where shots and the flash leave, gun space.
  glm::vec3 muzzle{0.0f};
  /// Where the gun's origin is held in the first-person view, metres from the
  /// eye (x right, y up, z ahead): low on the right, the stock by the cheek.
  glm::vec3 hold{0.2f, -0.21f, 0.6f};
  GunAction action = GunAction::Bolt;
  /// The bolt turns about a line along Z through this point before it slides.
  glm::vec3 boltPivot{0.0f};
  /// Degrees the bolt handle lifts, metres the bolt or the pump travels back.
  float boltLift = 60.0f;
  float actionTravel = 0.08f;

  /// Whether any part is of `kind`.
  bool Has(GunPartKind kind) const;
};

/// The model of a gun of `category` (0 sniper, 1 shotgun) and build `look`
/// (0..2 snipers, 0..1 shotguns; out-of-range builds use the nearest one).
GunModel DescribeGun(const std::string& name, int category, int look);

/// One mesh of a model: the parts of one group made of one surface.
struct GunMesh {
  GunGroup group = GunGroup::Frame;
  GunSurface surface = GunSurface::Steel;
  std::shared_ptr<platform::Mesh> mesh;
};

/// The model's meshes, one per group and surface that has parts: the frame's
/// and the pump's in gun space, the bolt's from `boltPivot` (the point it turns about).
std::vector<GunMesh> BuildGunMeshes(const GunModel& model);

/// The muzzle flash: a star of flat spikes round a cone along +Z, base at the origin.
std::shared_ptr<platform::Mesh> MakeMuzzleFlashMesh();

/// Where the action is at `seconds` after the shot, for a cycle that starts at
/// `start` and lasts `length` seconds: the bolt's lift and its travel back, 0..1 each.
struct ActionPose {
  float lift = 0.0f;
  float travel = 0.0f;
};
ActionPose ActionPoseAt(GunAction action, float seconds, float start, float length);

/// Outlines of the model's parts seen from its right side, for a picture:
/// (z, y) points of each part's outline, convex, in drawing order (far side first).
/// Hands are left out.
struct GunOutline {
  std::vector<glm::vec2> points;
  GunSurface surface = GunSurface::Steel;
  GunPartKind kind = GunPartKind::Fitting;
};
std::vector<GunOutline> SideOutlines(const GunModel& model);

}  // namespace marksman
