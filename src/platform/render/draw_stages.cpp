/*
 * Works out on the CPU what one camera draws, from its matrices down to a list of instanced draws.
 * GatherRenderers must run first in a frame, because culling, detail picking and batching all read
 * the world matrix and bounds it caches on each renderer. Sorting must come before batching, since
 * only neighbouring items are merged into a run. Renderers and meshes are passed on as plain
 * pointers, so they have to outlive the lists.
 */
#include "platform/render/draw_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/registry.h"

namespace marksman::platform {

void FrustumPlanes::From(const glm::mat4& m) {
  // After the transpose, t[i] is row i of the matrix, the one that yields clip coordinate i. A
  // point is inside when -w <= x <= w, so row 3 plus row 0 is the left plane and row 3 minus row 0
  // the right one; y and z follow alike.
  glm::mat4 t = glm::transpose(m);
  p[0] = t[3] + t[0];
  p[1] = t[3] - t[0];
  p[2] = t[3] + t[1];
  p[3] = t[3] - t[1];
  p[4] = t[3] + t[2];
  p[5] = t[3] - t[2];
  // With unit normals the plane equation gives a distance in world units, which SphereVisible
  // compares with a radius.
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
}

bool FrustumPlanes::SphereVisible(const glm::vec3& c, float r) const {
  for (const auto& plane : p) {
    // Outside one plane by more than the radius is enough to reject. A ball near a corner can be
    // outside the volume and still pass, which costs a draw but never drops something visible.
    if (glm::dot(glm::vec3(plane), c) + plane.w < -r) return false;
  }
  return true;
}

CameraView MakeCameraView(const Camera& camera, glm::ivec2 size) {
  CameraView v;
  const glm::vec4 vp = camera.viewport;
  v.viewport.x = static_cast<int>(std::lround(vp.x * static_cast<float>(size.x)));
  v.viewport.y = static_cast<int>(std::lround(vp.y * static_cast<float>(size.y)));
  // At least one pixel, so the aspect ratio below never divides by zero. That ratio uses the
  // rounded pixel size, to match the rectangle really drawn into.
  v.viewport.z = std::max(1, static_cast<int>(std::lround(vp.z * static_cast<float>(size.x))));
  v.viewport.w = std::max(1, static_cast<int>(std::lround(vp.w * static_cast<float>(size.y))));
  v.view = camera.ViewMatrix();
  v.proj = camera.ProjectionMatrix(static_cast<float>(v.viewport.z) / static_cast<float>(v.viewport.w));
  v.viewProj = v.proj * v.view;
  v.eye = camera.transform().Position();
  v.forward = camera.transform().Forward();
  v.nearClip = camera.nearClip;
  // One metre ahead the view is 2 * tan(fov / 2) metres high. With 1080 rows and 90 degrees that
  // is 2 metres, so 540 pixels per metre.
  v.pixelsPerMetre = static_cast<float>(v.viewport.w) /
                     (2.0f * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f));
  v.cullingMask = camera.cullingMask;
  v.frustum.From(v.viewProj);
  return v;
}

void GatherRenderers(const Engine& engine, std::uint32_t cullingMask, std::uint64_t frame,
                     std::vector<MeshRenderer*>& out) {
  out.clear();
  for (const auto& e : ComponentRegistry<MeshRenderer>::List()) {
    if (e.engine != &engine) continue;
    MeshRenderer* r = e.item;
    const Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indices.empty()) continue;
    const int layer = r->gameObject().layer();
    // The layer wraps to 0..31 to keep the shift defined: layer 33 tests bit 1.
    if (!(cullingMask & (1u << static_cast<unsigned>(layer & 31)))) continue;
    // The first camera of a frame to gather a renderer fills these; a transform moved later in the
    // same frame shows only in the next one.
    if (r->cachedFrame != frame) {
      r->cachedWorld = r->transform().LocalToWorld();
      // The inverse transpose keeps normals perpendicular to their surface under uneven scale.
      r->cachedNormal = glm::inverseTranspose(glm::mat3(r->cachedWorld));
      r->cachedCentre = glm::vec3(r->cachedWorld * glm::vec4(mesh->boundsCenter(), 1.0f));
      glm::vec3 sx(r->cachedWorld[0]);
      glm::vec3 sy(r->cachedWorld[1]);
      glm::vec3 sz(r->cachedWorld[2]);
      // The longest axis decides, so the ball still encloses an unevenly scaled mesh: scale (1, 2,
      // 3) turns a radius of 0.5 into 1.5.
      float maxScale = std::sqrt(std::max({glm::dot(sx, sx), glm::dot(sy, sy), glm::dot(sz, sz)}));
      r->cachedRadius = mesh->boundsRadius() * maxScale;
      r->cachedScale = maxScale;
      r->cachedFrame = frame;
    }
    out.push_back(r);
  }
}

int CullRenderers(const FrustumPlanes& frustum, std::vector<MeshRenderer*>& renderers) {
  int culled = 0;
  std::erase_if(renderers, [&](const MeshRenderer* r) {
    if (frustum.SphereVisible(r->cachedCentre, r->cachedRadius)) return false;
    // Counts the parts of the full mesh, as no detail level has been picked yet.
    culled += r->mesh->SubMeshCount();
    return true;
  });
  return culled;
}

int PickDetail(const CameraView& view, const std::vector<MeshRenderer*>& renderers, std::vector<DrawItem>& opaque,
               std::vector<DrawItem>& transparent) {
  opaque.clear();
  transparent.clear();
  int culled = 0;
  for (const MeshRenderer* r : renderers) {
    const float distance = glm::dot(r->cachedCentre - view.eye, view.forward);
    // Small on screen: a simpler version of the mesh looks the same.
    const float across = r->cachedRadius * 2.0f * view.pixelsPerMetre / std::max(distance, view.nearClip);
    const Mesh* drawn = &r->mesh->ForScreenSize(across);
    const bool partsCulled = drawn->SubMeshCount() > 2;  // chunked meshes, not a prop's two materials
    for (int s = 0, n = drawn->SubMeshCount(); s < n; ++s) {
      SubMesh sub = drawn->GetSubMesh(s);
      if (sub.indexCount == 0) continue;
      glm::vec3 centre = r->cachedCentre;
      float radius = r->cachedRadius;
      // A negative radius marks a part without bounds of its own; it keeps the whole renderer's
      // ball and is not culled here.
      if (partsCulled && sub.radius >= 0.0f) {
        centre = glm::vec3(r->cachedWorld * glm::vec4(sub.centre, 1.0f));
        radius = sub.radius * r->cachedScale;
        if (!view.frustum.SphereVisible(centre, radius)) {
          ++culled;
          continue;
        }
      }
      // All parts share the renderer's distance, so transparent parts of one object sort together,
      // while nearest is measured per part: a ball of radius 5 centred 30 metres away gives 25.
      DrawItem item{r, drawn, r->MaterialFor(s), sub.firstIndex, sub.indexCount, distance,
                    std::max(glm::length(centre - view.eye) - radius, 0.0f), centre, radius};
      if (item.material && item.material->transparent) {
        transparent.push_back(item);
      } else {
        opaque.push_back(item);
      }
    }
  }
  return culled;
}

namespace {

// The ground last: it covers most of the screen, and what stands on it is
// then already in the depth buffer, so the pixels it hides are never shaded.
bool ByMaterial(const DrawItem& a, const DrawItem& b) {
  // When just one is ground, a comes first exactly if b is the ground.
  if (a.mesh->ground != b.mesh->ground) return b.mesh->ground;
  std::uint32_t ma = a.material ? a.material->id() : 0;
  std::uint32_t mb = b.material ? b.material->id() : 0;
  if (ma != mb) return ma < mb;
  // Address order only brings equal meshes together; it has no other meaning and may differ
  // between runs.
  if (a.mesh != b.mesh) return a.mesh < b.mesh;
  return a.firstIndex < b.firstIndex;
}

bool SameDraw(const DrawItem& a, const DrawItem& b) {
  return a.material == b.material && a.mesh == b.mesh && a.firstIndex == b.firstIndex && a.indexCount == b.indexCount;
}

void AppendRuns(const std::vector<DrawItem>& items, bool blended, std::vector<RenderInstance>& instances,
                std::vector<DrawRun>& runs) {
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    const std::size_t first = instances.size();
    // The first item always matches itself, so each run holds at least one item and the outer loop
    // advances.
    while (j < items.size() && SameDraw(items[i], items[j])) {
      RenderInstance inst;
      std::memcpy(inst.model, glm::value_ptr(items[j].renderer->cachedWorld), sizeof inst.model);
      std::memcpy(inst.normal, glm::value_ptr(items[j].renderer->cachedNormal), sizeof inst.normal);
      instances.push_back(inst);
      ++j;
    }
    // The item index counts within this list, the instance index within the list shared by both
    // calls. Opaque items A, A, B give runs (0, 0, 2) and (2, 2, 1); a transparent C after them
    // gives (0, 3, 1).
    runs.push_back({i, first, j - i, blended});
    i = j;
  }
}

}  // namespace

void SortDrawItems(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
  std::sort(opaque.begin(), opaque.end(), ByMaterial);
  std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    // Blending needs far items drawn before near ones, so distance outranks material here.
    if (a.distance != b.distance) return a.distance > b.distance;
    return ByMaterial(a, b);
  });
}

std::size_t BatchDrawItems(const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& transparent,
                           std::vector<RenderInstance>& instances, std::vector<DrawRun>& runs) {
  instances.clear();
  runs.clear();
  AppendRuns(opaque, false, instances, runs);
  // Taken between the two calls: runs before this index are opaque, those from it on are blended.
  const std::size_t opaqueRuns = runs.size();
  AppendRuns(transparent, true, instances, runs);
  return opaqueRuns;
}

}  // namespace marksman::platform
