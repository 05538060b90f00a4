// The renderer's stages for one camera that need no GPU, in the order
// Renderer::DrawCamera runs them:
//
//   MakeCameraView   the camera's pixel rectangle, matrices and view volume
//   GatherRenderers  mesh renderers of the engine on a layer the camera sees,
//                    their world matrices and bounds cached for the frame
//   CullRenderers    those whose bounding ball is outside the view dropped
//   PickDetail       the mesh version each draws at its size on screen, its
//                    sub-meshes as draw items, opaque and transparent apart
//                    (parts of chunked meshes outside the view dropped)
//   SortDrawItems    opaque by material then mesh, the ground last,
//                    transparent farthest first
//   BatchDrawItems   neighbouring items of one mesh and material as one
//                    instanced draw, one instance per item in draw order
//
// Each stage fills lists its caller owns and reuses, so a steady frame
// allocates nothing. The GPU passes that draw the result are the renderer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class Camera;
class Engine;
struct Material;
class Mesh;
class MeshRenderer;

/// One drawn copy of a mesh: its world matrix and the matrix for its normals.
struct RenderInstance {
  float model[16];
  float normal[9];
};

/// The six planes of a view volume, normalised, facing inwards.
struct FrustumPlanes {
  glm::vec4 p[6];
  /// From a projection times view matrix.
  void From(const glm::mat4& viewProj);
  /// Whether a ball at `centre` of `radius` (world units) touches the volume.
  bool SphereVisible(const glm::vec3& centre, float radius) const;
};

/// What one camera sees and from where, worked out once per camera and frame.
struct CameraView {
  glm::ivec4 viewport{0, 0, 1, 1};  ///< x, y, width, height in pixels of the target; width and height >= 1
  glm::mat4 view{1.0f};
  glm::mat4 proj{1.0f};
  glm::mat4 viewProj{1.0f};
  glm::vec3 eye{0.0f};                 ///< camera position, world units
  glm::vec3 forward{0.0f, 0.0f, 1.0f};  ///< unit view direction
  float nearClip = 0.1f;               ///< metres
  float pixelsPerMetre = 1.0f;         ///< pixels a metre covers one metre in front of the camera
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  FrustumPlanes frustum{};
};

/// The view of `camera` drawn into a target of `targetSize` pixels.
CameraView MakeCameraView(const Camera& camera, glm::ivec2 targetSize);

/// One sub-mesh of one renderer, to draw with one material.
struct DrawItem {
  const MeshRenderer* renderer = nullptr;
  const Mesh* mesh = nullptr;          ///< the detail level picked, not always the renderer's own mesh
  const Material* material = nullptr;  ///< nullptr draws the default grey
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  float distance = 0.0f;  ///< of the renderer's centre along the view direction, metres
  /// Metres from the eye to the nearest point of the part's bounding ball
  /// (0 when the eye is inside it): far ground parts draw without their texture.
  float nearest = 0.0f;
  glm::vec3 centre{0.0f};  ///< the part's bounding ball in the world, metres
  float radius = 0.0f;
};

/// Neighbouring draw items of one mesh part and material: one instanced draw.
struct DrawRun {
  std::size_t item = 0;           ///< first item of the run, in the opaque or transparent list
  std::size_t firstInstance = 0;  ///< in the instance list
  std::size_t count = 0;
  bool blended = false;           ///< items from the transparent list
};

/// The enabled mesh renderers of `engine` with a mesh and a layer in
/// `cullingMask`, into `out` (cleared first) in the order they were enabled.
/// Each one's world matrix, normal matrix and bounding ball are worked out
/// once per `frame`, so the next camera of the frame reuses them.
void GatherRenderers(const Engine& engine, std::uint32_t cullingMask, std::uint64_t frame,
                     std::vector<MeshRenderer*>& out);

/// Drops from `renderers` those whose bounding ball lies outside `frustum`,
/// keeping the order. Returns the number of sub-meshes dropped.
int CullRenderers(const FrustumPlanes& frustum, std::vector<MeshRenderer*>& renderers);

/// The draw items of `renderers` as `view` sees them, into `opaque` and
/// `transparent` (both cleared first): each renderer draws the simplest
/// version of its mesh that still looks the same at its size on screen, and
/// a chunked mesh (more than two parts) leaves out the parts outside the
/// view. Empty parts are skipped. Returns the number of parts left out.
int PickDetail(const CameraView& view, const std::vector<MeshRenderer*>& renderers, std::vector<DrawItem>& opaque,
               std::vector<DrawItem>& transparent);

/// Opaque items by material, then mesh, then first index, so material and
/// mesh changes are few, and the ground's after all the rest (what stands
/// on it hides its pixels before they are shaded); transparent ones farthest first, equally far ones
/// grouped the same way so they can share a draw.
void SortDrawItems(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent);

/// Runs of neighbouring items with the same mesh part and material, opaque
/// runs first, into `runs`, and each item's instance (in draw order) into
/// `instances`; both are cleared first. Returns the number of opaque runs.
std::size_t BatchDrawItems(const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& transparent,
                           std::vector<RenderInstance>& instances, std::vector<DrawRun>& runs);

}  // namespace marksman::platform
