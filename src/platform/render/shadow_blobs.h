// The sun's shadows under props, stands, targets and people: one soft,
// flat blob per caster, laid on the surface the caster stands on and
// stretched away from the sun as far as the caster is tall.
//
//   GatherShadowBlobs  the blobs of the renderers a camera sees
//   BuildShadowMesh    the blobs as fans of triangles, dark in the middle and
//                      fading to nothing at the rim, for one blended draw
//
// The sun's shadow map (shadow_map.h) shades what lies within it; blobs
// lie under the casters beyond it (far dressing), and under every caster
// where the map is off: a blob costs a few triangles and only the pixels it
// covers, and its edge fades over its whole radius, so it cannot shimmer
// as the view turns. Where the environment
// says how high its ground is, every blob falls along the sun onto that
// ground (a stand's top shades the ground beside its legs, farther and
// softer the higher it is); elsewhere it lies at its caster's foot. A
// caster that stands on another prop (a bottle on a stand's top, a crate on
// a table, a target on a shelf) lays its blob on that prop's top instead,
// kept within the top's edges. Blobs do not climb walls or fall on a prop
// beside their caster.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class MeshRenderer;

/// One caster's shadow: an ellipse on a level surface.
struct ShadowBlob {
  glm::vec3 centre{0.0f};      ///< world position on the surface, metres
  glm::vec2 along{1.0f, 0.0f};  ///< horizontal unit direction the shadow stretches in (away from the sun)
  float length = 0.0f;          ///< half-length along `along`, metres, > 0
  float width = 0.0f;           ///< half-width across it, metres, > 0
  float strength = 0.0f;        ///< darkness in the middle, 0..1
};

/// Limits of what casts a blob.
struct ShadowBlobDef {
  /// Casters wider than this (half-width, metres) are ground, water or
  /// buildings, not props: they cast none.
  float maxHalfWidth = 4.0f;
  /// Casters flatter than this (metres) lie on the ground: they cast none.
  float minHeight = 0.05f;
  /// Darkness under a caster, 0..1; the renderer scales it by how much of
  /// the light is the sun's.
  float strength = 0.85f;
  /// A shadow is never stretched further than this many times its width
  /// (a low sun would otherwise lay blobs across the whole range).
  float maxStretch = 2.5f;
};

/// The ground's height in metres at world x, z; an empty one lays each blob
/// at its caster's foot.
using GroundHeightFn = std::function<float(float, float)>;

/// A renderer's box in the world, as the shadows see it.
struct ShadowBox {
  glm::vec3 centre{0.0f};  ///< metres
  glm::vec3 half{0.0f};    ///< half-extents along the world's axes, metres
  float factor = 0.0f;     ///< how dark its shadow is: 0 none (glows), 0.5 glass, 1 solid
};

/// The blobs of `renderers` (their per-frame cache filled, as
/// GatherRenderers leaves it) for a sun whose light travels along
/// `lightDir`, onto `groundHeight`, into `out` (cleared first). Renderers whose materials are all
/// unlit cast none. With the sun below the horizon there are none.
/// `boxes` is a buffer the caller owns and reuses (the renderers' boxes, cleared first).
void GatherShadowBlobs(const std::vector<MeshRenderer*>& renderers, const glm::vec3& lightDir,
                       const ShadowBlobDef& def, const GroundHeightFn& groundHeight, std::vector<ShadowBox>& boxes,
                       std::vector<ShadowBlob>& out);
/// The same with a buffer of its own (for a one-off call).
void GatherShadowBlobs(const std::vector<MeshRenderer*>& renderers, const glm::vec3& lightDir,
                       const ShadowBlobDef& def, const GroundHeightFn& groundHeight, std::vector<ShadowBlob>& out);

/// A vertex of the blobs' mesh: position and the darkness there (0..1).
struct ShadowVertex {
  glm::vec3 position;
  float darkness;
};

/// Triangles per blob; its mesh has one more vertex than that.
inline constexpr int kShadowBlobSegments = 12;

/// The blobs as triangle fans into `vertices` (cleared first), each lifted
/// `lift` metres above its surface so it does not fight the surface's depth.
/// The indices of `blobCount` fans, which never change, are
/// ShadowBlobIndices.
void BuildShadowMesh(const std::vector<ShadowBlob>& blobs, float lift, std::vector<ShadowVertex>& vertices);
/// The indices of `blobCount` fans as BuildShadowMesh lays them out, into `out` (cleared first).
void ShadowBlobIndices(std::size_t blobCount, std::vector<std::uint32_t>& out);

}  // namespace marksman::platform
