// The sun's shadow map over the shooting area: one depth picture taken
// along the sun's light, of every prop, stand, backdrop, person and the
// player's gun near the range, that the world's surfaces look up to find
// whether the sun reaches them. It anchors props onto the ground and onto
// each other, and falls on upright backdrops and walls too.
//
//   ShadowCasterBounds  the box the map must cover: the casters near the eye
//   FitShadowMap        the sun's view of that box, sized in whole steps and
//                       moved in whole texels so its shadows hold still
//   FitNearShadowMap    a second, finer view of the same light around the
//                       eye, for the gun, the bench and the sandbags, whose
//                       shadows the player sees from a metre or two
//
// The map is fitted to the range, not to the view: turning the view (or
// zooming the scope) changes nothing in it, and its edges move only when a
// caster leaves or joins the box, by whole steps. Far dressing outside it
// keeps the blob shadows of shadow_blobs.h, which also stand in for the
// whole map where it is off.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class MeshRenderer;

/// Limits of the shadow map.
struct ShadowMapDef {
  /// Texels along each side of the depth picture, 64..4096: 1024 is 2 MB at
  /// 16 bits a texel, and about 12 cm a texel over a 120 m range.
  int size = 1024;
  /// Metres the covered extents are rounded up to, so a caster moving about
  /// inside the box does not resize (and so blur) the map, > 0.
  float step = 8.0f;
  /// Half the widest extent the map covers across the light, metres: a range
  /// larger than this keeps the part nearest its middle.
  float maxHalfExtent = 90.0f;
  /// Metres of depth the map keeps past the box towards the sun, for tall
  /// casters whose tops stand out of it.
  float depthMargin = 20.0f;
  /// Casters whose centre is farther than this from the eye (metres,
  /// across the ground) are left to the blobs.
  float reach = 150.0f;
  /// Casters wider than this (half-width, metres) are ground, water or
  /// buildings: they are drawn into the map but do not size it.
  float maxCasterHalfWidth = 12.0f;
  /// Half the width (metres, across the light) of the finer map around the
  /// eye, at `size` texels a side too: 12 m is about 2.4 cm a texel, seven
  /// times finer than the range's, so the shadows a step from the eye have
  /// no stairs. 0 (or as wide as the range's) leaves it out.
  float nearHalfExtent = 12.0f;
  /// Metres the finer map's middle moves in, > 0: it follows the eye only
  /// when the player walks, not as the view sways.
  float nearStep = 2.0f;
};

/// An axis-aligned box in the world, metres; empty when min > max.
struct ShadowBounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};
  bool empty() const { return min.x > max.x; }
  void Add(const glm::vec3& centre, float radius) {
    min = glm::min(min, centre - glm::vec3(radius));
    max = glm::max(max, centre + glm::vec3(radius));
  }
};

/// The sun's view of the covered box.
struct ShadowMapFit {
  bool valid = false;       ///< false with no box or the sun below the horizon
  glm::mat4 viewProj{1.0f};  ///< world to the map's clip space (draws the casters)
  /// World to the map's texture coordinates and depth (0..1 each), inside
  /// its border of one texel, which stays clear so the world outside is lit.
  glm::mat4 lookup{1.0f};
  glm::vec2 texel{0.0f};    ///< metres a texel covers across and along the light's view
  glm::vec2 halfExtent{0.0f};  ///< metres the map covers each side of its middle
  glm::vec3 light{0.0f};       ///< the unit direction the sun's light travels
  glm::mat4 lightView{1.0f};   ///< world to the light's frame (x, y across the light, z towards the sun)
  glm::vec2 middle{0.0f};      ///< the map's middle in the light's frame, metres
  glm::vec2 depth{0.0f};       ///< the near and far distances of its depth, metres along the light
};

/// The box of the casters among `renderers` (their per-frame cache filled,
/// as GatherRenderers leaves it) within `def.reach` of `eye`: meshes marked
/// as ground and renderers wider than `def.maxCasterHalfWidth` are left out.
ShadowBounds ShadowCasterBounds(const std::vector<MeshRenderer*>& renderers, const glm::vec3& eye,
                                const ShadowMapDef& def);

/// The map's view of `bounds` for a sun whose light travels along `lightDir`
/// (need not be unit length). The extents are rounded up to `def.step` and
/// the middle moved to a whole texel of the light's view, so the same box,
/// or one that moves less than a step, gives a map whose texels lie where
/// they lay. Pure: the same inputs give the same fit.
ShadowMapFit FitShadowMap(const ShadowBounds& bounds, const glm::vec3& lightDir, const ShadowMapDef& def);

/// The finer map around `eye`: the same light and depth as `range` (so one
/// caster's depth is the same number in both), `def.nearHalfExtent` metres
/// each side, its middle on a whole `def.nearStep` and a whole texel.
/// `held` (the finer map drawn last) is kept while the eye stays within a
/// step of its middle and the range's light and depth are the same, so a
/// swaying view never moves it. Invalid when `range` is, or when it is off
/// or would be no finer than the range's.
ShadowMapFit FitNearShadowMap(const ShadowMapFit& range, const ShadowMapFit& held, const glm::vec3& eye,
                              const ShadowMapDef& def);

/// The map to draw this frame: `held` (the one drawn last) while it still
/// covers all of `bounds` under the same sun and is not more than twice as
/// wide as `fitted` needs, else `fitted`. People walking about the range
/// move the casters' box across a step now and then; holding the map keeps
/// it from being drawn again (and its texels from moving) each time.
const ShadowMapFit& HoldShadowMap(const ShadowMapFit& held, const ShadowMapFit& fitted, const ShadowBounds& bounds);

/// Whether the ball at `centre` of `radius` lies wholly inside the map's
/// covered area (seen along the light), so its shadow is the map's.
bool InsideShadowMap(const ShadowMapFit& fit, const glm::vec3& centre, float radius);
/// Whether the ball at `centre` of `radius` reaches into the map's covered
/// area at all: surfaces wholly outside it are lit alike with or without it.
bool TouchesShadowMap(const ShadowMapFit& fit, const glm::vec3& centre, float radius);

/// Texels of a map `mapSize` a side, drawn into its inner texels (inside
/// the clear border), covered by the ball at `centre` of `radius` seen along
/// the light, with `pad` texels more all round: {x0, y0, x1, y1}, x1 and y1
/// one past the last, clamped to the map (empty when x0 >= x1). Where a
/// moving caster's own depth lies in the map, so only there must the still
/// picture be put back when it moves on.
glm::ivec4 ShadowMapTexels(const ShadowMapFit& fit, const glm::vec3& centre, float radius, int mapSize, int pad);

/// Where the casters' shadows can fall, on a coarse grid over the range's
/// map seen along the light: a ball's shadow is a disc across the light,
/// however far it falls. Ground that no shadow can reach is lit the same
/// without the map's lookups, and most of a level's ground lies beyond
/// every shadow.
class ShadowReach {
 public:
  /// Cells along each side of the grid over the range's map.
  static constexpr int kCells = 128;

  /// An empty grid over `range`; with `near` valid, what lies in the finer
  /// map's area beyond the range's counts as reached.
  void Begin(const ShadowMapFit& range, const ShadowMapFit& near);
  /// A caster's bounding ball, metres, with `pad` metres more all round for
  /// the lookups' blend and the offset along the surface's normal.
  void AddCaster(const glm::vec3& centre, float radius, float pad);
  /// Call after the last AddCaster, before MayShade.
  void Finish();
  /// Whether a shadow may fall on the world box `min`..`max`: false for a
  /// box no caster's disc touches or wholly outside the maps.
  bool MayShade(const glm::vec3& min, const glm::vec3& max) const;

 private:
  // The grid cells a box covers (clip x, y of the range's map), clamped; empty when x0 > x1.
  glm::ivec4 Cells(const glm::vec3& min, const glm::vec3& max) const;

  ShadowMapFit range_;
  ShadowMapFit near_;
  std::vector<std::uint8_t> marked_;
  // Counts of marked cells below and to the left of each grid corner.
  std::vector<int> summed_;
};

}  // namespace marksman::platform
