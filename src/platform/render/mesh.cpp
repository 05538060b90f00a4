/*
 * Turns simple shapes into indexed triangles and keeps a mesh's bounds and version in step with
 * its data. The shape makers all end in AddVertex and AddTriangle, which append, so several shapes
 * can share one mesh or sub-mesh. Indices count from the start of the mesh's vertex list, not the
 * shape's. Finish comes last, once the shapes are in, to close the open range and measure the
 * result.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/core/assert.h"
#include "platform/render/gpu_release.h"

namespace marksman::platform {

// Components outside 0..1 are clamped, then rounded to the nearest step: (1, 0.5, 0, 1) gives
// bytes 255, 128, 0, 255, packed as 0xFF0080FF.
std::uint32_t PackColor(const glm::vec4& color) {
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return byte(color.x) | (byte(color.y) << 8) | (byte(color.z) << 16) | (byte(color.w) << 24);
}

glm::vec4 UnpackColor(std::uint32_t p) {
  return {static_cast<float>(p & 0xFF) / 255.0f, static_cast<float>((p >> 8) & 0xFF) / 255.0f,
          static_cast<float>((p >> 16) & 0xFF) / 255.0f, static_cast<float>((p >> 24) & 0xFF) / 255.0f};
}

Mesh::~Mesh() {
  ReleaseGpuBuffers(gpu.context, gpu.vao, gpu.vbo, gpu.ibo);
  ReleaseGpuBuffers(gpu.context, 0, gpu.patchVbo, 0);
}

void Mesh::MarkChanged() {
  ++version_;
  if (vertices.empty()) {
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    boundsRadius_ = 0.0f;
    return;
  }
  boundsMin_ = boundsMax_ = vertices.front().position;
  for (const MeshVertex& v : vertices) {
    boundsMin_ = glm::min(boundsMin_, v.position);
    boundsMax_ = glm::max(boundsMax_, v.position);
  }
  // The centre needs the finished box, so the radius takes a second pass; comparing squared
  // distances leaves a single square root.
  const glm::vec3 c = boundsCenter();
  float r2 = 0.0f;
  for (const MeshVertex& v : vertices) r2 = std::max(r2, glm::dot(v.position - c, v.position - c));
  boundsRadius_ = std::sqrt(r2);
  // Each part's own sphere, so parts off screen (terrain chunks) are skipped alone.
  if (subMeshes.size() < 2) return;
  for (SubMesh& s : subMeshes) {
    // An empty range has no first vertex, and one past the end of the indices cannot be read, so
    // both fall back to the mesh's sphere.
    if (s.indexCount == 0 || s.firstIndex + s.indexCount > indices.size()) {
      s.radius = -1.0f;
      continue;
    }
    glm::vec3 lo = vertices[indices[s.firstIndex]].position;
    glm::vec3 hi = lo;
    for (std::uint32_t k = s.firstIndex; k < s.firstIndex + s.indexCount; ++k) {
      lo = glm::min(lo, vertices[indices[k]].position);
      hi = glm::max(hi, vertices[indices[k]].position);
    }
    s.centre = (lo + hi) * 0.5f;
    // Half the box's diagonal reaches its corners, so the sphere holds every vertex of the part: a
    // 2 by 2 by 1 box gives 1.5.
    s.radius = glm::length(hi - lo) * 0.5f;
  }
}

SubMesh Mesh::GetSubMesh(int index) const {
  // The default radius of -1 goes with this range, so the whole mesh's sphere is used.
  if (subMeshes.empty()) return {0, static_cast<std::uint32_t>(indices.size())};
  MK_ASSERT(index >= 0 && index < static_cast<int>(subMeshes.size()), "sub-mesh index out of range");
  return subMeshes[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- builder

void MeshBuilder::BeginSubMesh() {
  EndSubMesh();
  // The count stays 0 until EndSubMesh works it out from how far the index list has grown.
  mesh_.subMeshes.push_back({static_cast<std::uint32_t>(mesh_.indices.size()), 0});
  subMeshOpen_ = true;
}

void MeshBuilder::EndSubMesh() {
  if (!subMeshOpen_) return;
  SubMesh& s = mesh_.subMeshes.back();
  s.indexCount = static_cast<std::uint32_t>(mesh_.indices.size()) - s.firstIndex;
  subMeshOpen_ = false;
}

std::uint32_t MeshBuilder::AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv,
                                     std::uint32_t color) {
  mesh_.vertices.push_back({p, n, uv, color});
  return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  mesh_.indices.push_back(a);
  mesh_.indices.push_back(b);
  mesh_.indices.push_back(c);
}

void MeshBuilder::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          std::uint32_t color, glm::vec2 uvScale) {
  // The cross product's length is the area the two sides span. Near zero it has no direction, so
  // up is used instead of dividing by it.
  glm::vec3 n = glm::cross(b - a, d - a);
  float len = glm::length(n);
  n = len > 1e-9f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
  // Texture coordinates follow the side lengths: a 4 by 2 quad at scale 0.5 runs to (2, 1).
  const float w = glm::length(b - a) * uvScale.x;
  const float h = glm::length(d - a) * uvScale.y;
  std::uint32_t i0 = AddVertex(a, n, {0.0f, 0.0f}, color);
  std::uint32_t i1 = AddVertex(b, n, {w, 0.0f}, color);
  std::uint32_t i2 = AddVertex(c, n, {w, h}, color);
  std::uint32_t i3 = AddVertex(d, n, {0.0f, h}, color);
  AddTriangle(i0, i1, i2);
  AddTriangle(i0, i2, i3);
}

void MeshBuilder::AddBox(const glm::vec3& centre, const glm::vec3& size, std::uint32_t color,
                         const glm::mat3& rotation) {
  const glm::vec3 h = size * 0.5f;
  // One face: normal n, tangents t1 and t2 with cross(t1, t2) == n.
  auto face = [&](glm::vec3 n, glm::vec3 t1, glm::vec3 t2) {
    // Each unit vector picks its own half-size out of h, so c is the face's centre and a1 and a2
    // reach its edges. The corners run around from t1 towards t2, which makes AddQuad's normal
    // come out as n; swapped tangents would turn the face inward.
    glm::vec3 c = n * h;
    glm::vec3 a1 = t1 * h;
    glm::vec3 a2 = t2 * h;
    glm::vec3 p0 = centre + rotation * (c - a1 - a2);
    glm::vec3 p1 = centre + rotation * (c + a1 - a2);
    glm::vec3 p2 = centre + rotation * (c + a1 + a2);
    glm::vec3 p3 = centre + rotation * (c - a1 + a2);
    AddQuad(p0, p1, p2, p3, color);
  };
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  face(z, x, y);
  face(-z, y, x);
  face(x, y, z);
  face(-x, z, y);
  face(y, z, x);
  face(-y, x, z);
}

void MeshBuilder::AddLathe(const std::vector<glm::vec2>& profile, int segments, std::uint32_t color,
                           const glm::vec3& offset, bool capBottom, bool capTop) {
  if (profile.size() < 2 || segments < 3) return;
  const auto rows = profile.size();
  // Profile normals from neighbouring points (the outward side of the curve).
  std::vector<glm::vec2> normals(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    // An end point stands in for its missing neighbour, so its tangent follows its one segment;
    // inner points span both.
    glm::vec2 prev = profile[i > 0 ? i - 1 : i];
    glm::vec2 next = profile[i + 1 < rows ? i + 1 : i];
    glm::vec2 t = next - prev;  // along the curve, (dr, dy)
    glm::vec2 n(t.y, -t.x);     // outward: radius grows to the right of an upward tangent
    float len = glm::length(n);
    normals[i] = len > 1e-9f ? n / len : glm::vec2(1.0f, 0.0f);
  }
  float total = 0.0f;
  std::vector<float> along(rows, 0.0f);
  for (std::size_t i = 1; i < rows; ++i) {
    // The v coordinate follows distance along the curve: segments of length 3 and 1 put the points
    // at 0, 0.75 and 1.
    total += glm::length(profile[i] - profile[i - 1]);
    along[i] = total;
  }
  const std::uint32_t base = static_cast<std::uint32_t>(mesh_.vertices.size());
  // One column more than there are segments: the last lies on the first but has u = 1, so the
  // texture does not run backwards across the last segment. With 8 segments and 2 rows that is 18
  // vertices and 16 side triangles.
  for (int s = 0; s <= segments; ++s) {
    const float a = 6.28318531f * static_cast<float>(s) / static_cast<float>(segments);
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    for (std::size_t i = 0; i < rows; ++i) {
      glm::vec3 p = offset + glm::vec3(profile[i].x * ca, profile[i].y, profile[i].x * sa);
      glm::vec3 n(normals[i].x * ca, normals[i].y, normals[i].x * sa);
      AddVertex(p, n, {static_cast<float>(s) / static_cast<float>(segments), total > 0 ? along[i] / total : 0.0f},
                color);
    }
  }
  const auto r = static_cast<std::uint32_t>(rows);
  for (int s = 0; s < segments; ++s) {
    for (std::uint32_t i = 0; i + 1 < r; ++i) {
      std::uint32_t a0 = base + static_cast<std::uint32_t>(s) * r + i;
      std::uint32_t a1 = a0 + 1;
      std::uint32_t b0 = a0 + r;
      std::uint32_t b1 = b0 + 1;
      // Angle grows from +X towards +Z; seen from outside that runs right to
      // left, so (a0, a1, b1) faces out.
      AddTriangle(a0, a1, b1);
      AddTriangle(a0, b1, b0);
    }
  }
  auto cap = [&](const glm::vec2& ring, bool up) {
    if (ring.x <= 1e-6f) return;
    glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    std::uint32_t centre = AddVertex(offset + glm::vec3(0.0f, ring.y, 0.0f), n, {0.5f, 0.5f}, color);
    std::uint32_t first = static_cast<std::uint32_t>(mesh_.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      const float a = 6.28318531f * static_cast<float>(s) / static_cast<float>(segments);
      AddVertex(offset + glm::vec3(ring.x * std::cos(a), ring.y, ring.x * std::sin(a)), n,
                {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, color);
    }
    for (int s = 0; s < segments; ++s) {
      std::uint32_t a = first + static_cast<std::uint32_t>(s);
      // Corners in order of growing angle face down, so the upper cap swaps the last two.
      if (up) {
        AddTriangle(centre, a + 1, a);
      } else {
        AddTriangle(centre, a, a + 1);
      }
    }
  };
  if (capBottom) cap(profile.front(), false);
  if (capTop) cap(profile.back(), true);
}

void MeshBuilder::AddCylinder(const glm::vec3& centre, const glm::vec3& axis, float radius, float length,
                              int segments, std::uint32_t color) {
  const std::uint32_t first = static_cast<std::uint32_t>(mesh_.vertices.size());
  // Built around the origin because the turn below is about the origin; the centre is added after
  // it.
  AddLathe({{radius, -length * 0.5f}, {radius, length * 0.5f}}, segments, color, glm::vec3(0.0f), true, true);
  // Turn the Y-axis cylinder onto `axis` and move it.
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  glm::vec3 a = glm::normalize(axis);
  glm::mat3 rot(1.0f);
  float d = glm::dot(up, a);
  // Opposite directions have a cross product near zero and so no clear axis to turn about; a half
  // turn about X serves. It is a rotation, not a mirror, so the fronts keep facing out.
  if (d < -0.9999f) {
    rot = glm::mat3(1, 0, 0, 0, -1, 0, 0, 0, -1);
  } else if (d < 0.9999f) {
    glm::vec3 v = glm::cross(up, a);
    float s = glm::length(v);
    glm::mat3 vx(0, v.z, -v.y, -v.z, 0, v.x, v.y, -v.x, 0);
    // Rodrigues' formula, with s the sine and d the cosine of the angle. Axis +X gives d = 0 and v
    // = (0, 0, -1), which takes +Y to +X. An axis almost along +Y keeps the identity, as s * s
    // would be near zero.
    rot = glm::mat3(1.0f) + vx + vx * vx * ((1.0f - d) / (s * s));
  }
  for (std::size_t i = first; i < mesh_.vertices.size(); ++i) {
    mesh_.vertices[i].position = centre + rot * mesh_.vertices[i].position;
    mesh_.vertices[i].normal = rot * mesh_.vertices[i].normal;
  }
}

void MeshBuilder::AddCone(const glm::vec3& base, float radius, float height, int segments, std::uint32_t color,
                          float twist) {
  const glm::vec3 apex = base + glm::vec3(0.0f, height, 0.0f);
  for (int s = 0; s < segments; ++s) {
    const float a0 = twist + 6.28318531f * static_cast<float>(s) / static_cast<float>(segments);
    const float a1 = twist + 6.28318531f * static_cast<float>(s + 1) / static_cast<float>(segments);
    glm::vec3 p0 = base + glm::vec3(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
    glm::vec3 p1 = base + glm::vec3(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
    // Flat-shaded facets: the low-poly look of the game's trees.
    glm::vec3 n = glm::normalize(glm::cross(apex - p0, p1 - p0));
    // Facets share no vertices, not even the apex, since each corner carries its own facet's
    // normal: 6 vertices per segment, counting the base's wedge.
    std::uint32_t i0 = AddVertex(p0, n, {0.0f, 0.0f}, color);
    std::uint32_t i1 = AddVertex(apex, n, {0.5f, 1.0f}, color);
    std::uint32_t i2 = AddVertex(p1, n, {1.0f, 0.0f}, color);
    AddTriangle(i0, i1, i2);
    glm::vec3 down(0.0f, -1.0f, 0.0f);
    std::uint32_t c = AddVertex(base, down, {0.5f, 0.5f}, color);
    std::uint32_t j0 = AddVertex(p0, down, {0.0f, 0.0f}, color);
    std::uint32_t j1 = AddVertex(p1, down, {1.0f, 0.0f}, color);
    AddTriangle(c, j0, j1);
  }
}

void MeshBuilder::Finish() {
  // Closing comes first: an open last part still has count 0, and among several parts MarkChanged
  // would give it radius -1.
  EndSubMesh();
  mesh_.MarkChanged();
}

}  // namespace marksman::platform
