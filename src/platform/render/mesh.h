// Triangle meshes made by code: vertices, indices and sub-meshes (one
// material each). A mesh is shared between renderers through a shared_ptr;
// its GPU copy is made by the renderer the first time it is drawn and
// refreshed after MarkChanged().
//
// Winding: the front of a triangle (a, b, c) is the side that
// cross(b - a, c - a) points to; the mesh makers below build closed shapes
// with their fronts facing out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

struct MeshVertex {
  glm::vec3 position{0.0f};  ///< metres, in the mesh's own space
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
  /// Vertex tint, RGBA8 (0xAABBGGRR in memory order r, g, b, a); multiplies the material colour.
  std::uint32_t color = 0xFFFFFFFFu;
};

struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  /// Bounding sphere of this part in mesh space (set by MarkChanged when
  /// there are several parts); a negative radius means "use the mesh's".
  glm::vec3 centre{0.0f};
  float radius = -1.0f;
};

/// Packs a colour with components 0..1 into a vertex tint.
std::uint32_t PackColor(const glm::vec4& color);
glm::vec4 UnpackColor(std::uint32_t packed);

class Mesh {
 public:
  Mesh() = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh();

  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  /// Ranges of `indices`, one per material slot; empty means one range over all.
  std::vector<SubMesh> subMeshes;

  /// Call after changing vertices or indices: recomputes the bounds and has
  /// the GPU copy refreshed before the next draw.
  void MarkChanged();
  std::uint32_t version() const { return version_; }

  int SubMeshCount() const { return subMeshes.empty() ? 1 : static_cast<int>(subMeshes.size()); }
  SubMesh GetSubMesh(int index) const;
  std::size_t TriangleCount() const { return indices.size() / 3; }

  /// Axis-aligned bounds in mesh space (valid after MarkChanged).
  const glm::vec3& boundsMin() const { return boundsMin_; }
  const glm::vec3& boundsMax() const { return boundsMax_; }
  glm::vec3 boundsCenter() const { return (boundsMin_ + boundsMax_) * 0.5f; }
  /// Radius of the sphere around boundsCenter() that holds every vertex.
  float boundsRadius() const { return boundsRadius_; }

  /// A simpler version drawn instead when the mesh covers fewer than
  /// `lowDetailBelow` pixels across on screen; it may have its own simpler one.
  /// It must have the same sub-meshes (material slots).
  std::shared_ptr<Mesh> lowDetail;
  float lowDetailBelow = 0.0f;

  /// Drawn as the environment's ground (MakeTerrain sets it): patches of
  /// the look's second ground colour, the texture fading with distance.
  bool ground = false;

  /// Squares of a ground mesh in the order its indices draw them: a range
  /// of `indices` each, within one sub-mesh, with its bounds in mesh space.
  /// The renderer lights a tile no shadow can reach without the shadow
  /// map's lookups. Empty for other meshes.
  struct Tile {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
  };
  std::vector<Tile> tiles;

  /// The version to draw at `pixels` across on screen (this one, or a simpler one).
  const Mesh& ForScreenSize(float pixels) const {
    const Mesh* m = this;
    while (m->lowDetail && pixels < m->lowDetailBelow) m = m->lowDetail.get();
    return *m;
  }

  /// The renderer's copy on the GPU (0 until first drawn).
  struct Gpu {
    std::uint32_t vao = 0;
    std::uint32_t vbo = 0;
    std::uint32_t ibo = 0;
    std::uint32_t version = 0;
    std::uint64_t context = 0;  ///< the GL context that holds the buffers
    /// A ground mesh's patch terms per vertex (ground_patches.h), worked
    /// out for where it stood when last drawn; 0 until then.
    std::uint32_t patchVbo = 0;
    std::uint32_t patchVersion = 0;
    glm::mat4 patchWorld{0.0f};
  };
  mutable Gpu gpu;

 private:
  std::uint32_t version_ = 1;
  glm::vec3 boundsMin_{0.0f};
  glm::vec3 boundsMax_{0.0f};
  float boundsRadius_ = 0.0f;
};

/// Appends triangles to a mesh; helpers of the mesh makers.
class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  /// Starts a new sub-mesh (material slot); the indices added from now on belong to it.
  void BeginSubMesh();
  /// Closes the last sub-mesh; called by Finish.
  void EndSubMesh();

  std::uint32_t AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv,
                          std::uint32_t color = 0xFFFFFFFFu);
  void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  /// A flat quad a-b-c-d (in order around it), front where cross(b - a, d - a) points.
  void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
               std::uint32_t color = 0xFFFFFFFFu, glm::vec2 uvScale = {1.0f, 1.0f});
  /// A box of `size` centred at `centre`, turned by `rotation`.
  void AddBox(const glm::vec3& centre, const glm::vec3& size, std::uint32_t color = 0xFFFFFFFFu,
              const glm::mat3& rotation = glm::mat3(1.0f));
  /// A surface of revolution about the Y axis: `profile` holds (radius, y)
  /// points from bottom to top; smooth normals; radius 0 closes a pole.
  void AddLathe(const std::vector<glm::vec2>& profile, int segments, std::uint32_t color = 0xFFFFFFFFu,
                const glm::vec3& offset = glm::vec3(0.0f), bool capBottom = false, bool capTop = false);
  /// A cylinder along the local axis `axis` (unit), centred at `centre`.
  void AddCylinder(const glm::vec3& centre, const glm::vec3& axis, float radius, float length, int segments,
                   std::uint32_t color = 0xFFFFFFFFu);
  /// A cone with flat-shaded sides, base centred at `base`, apex `height` above it.
  void AddCone(const glm::vec3& base, float radius, float height, int segments, std::uint32_t color,
               float twist = 0.0f);

  /// Closes the sub-mesh and computes the bounds.
  void Finish();

 private:
  Mesh& mesh_;
  bool subMeshOpen_ = false;
};

}  // namespace marksman::platform
