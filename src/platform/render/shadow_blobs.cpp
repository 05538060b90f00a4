#include "platform/render/shadow_blobs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace marksman::platform {

namespace {

// How a renderer's materials change its shadow: 0 casts none (all unlit:
// glows and effects), 0.5 for glass only, 1 otherwise.
float MaterialShadowFactor(const MeshRenderer& r) {
  if (r.materials.empty()) return 1.0f;
  bool allUnlit = true;
  bool allGlass = true;
  for (const auto& m : r.materials) {
    if (!m) return 1.0f;
    allUnlit = allUnlit && m->unlit;
    allGlass = allGlass && m->transparent;
  }
  if (allUnlit) return 0.0f;
  return allGlass ? 0.5f : 1.0f;
}

}  // namespace

namespace {

// The prop `caster` stands on: the highest box whose top is at its foot and
// whose footprint holds its middle; -1 when it stands on none.
int ReceiverOf(const std::vector<ShadowBox>& boxes, std::size_t caster, const ShadowBlobDef& def) {
  const ShadowBox& c = boxes[caster];
  const float foot = c.centre.y - c.half.y;
  int best = -1;
  float bestTop = -1e9f;
  for (std::size_t j = 0; j < boxes.size(); ++j) {
    if (j == caster) continue;
    const ShadowBox& r = boxes[j];
    if (std::max(r.half.x, r.half.z) > def.maxHalfWidth) continue;
    const float top = r.centre.y + r.half.y;
    // Resting on it: the foot within a few centimetres of its top.
    if (std::abs(foot - top) > 0.06f || top <= bestTop) continue;
    if (std::abs(c.centre.x - r.centre.x) > r.half.x || std::abs(c.centre.z - r.centre.z) > r.half.z) continue;
    // Wider than the caster: a bottle on a table, not a table on a bottle.
    if (r.half.x * r.half.z < c.half.x * c.half.z) continue;
    best = static_cast<int>(j);
    bestTop = top;
  }
  return best;
}

}  // namespace

void GatherShadowBlobs(const std::vector<MeshRenderer*>& renderers, const glm::vec3& lightDir,
                       const ShadowBlobDef& def, const GroundHeightFn& groundHeight, std::vector<ShadowBlob>& out) {
  std::vector<ShadowBox> boxes;
  GatherShadowBlobs(renderers, lightDir, def, groundHeight, boxes, out);
}

void GatherShadowBlobs(const std::vector<MeshRenderer*>& renderers, const glm::vec3& lightDir,
                       const ShadowBlobDef& def, const GroundHeightFn& groundHeight, std::vector<ShadowBox>& boxes,
                       std::vector<ShadowBlob>& out) {
  out.clear();
  boxes.clear();
  const float len = glm::length(lightDir);
  if (len < 1e-6f) return;
  const glm::vec3 d = lightDir / len;
  // A sun at the horizon or below it lays no shadows worth drawing.
  if (d.y > -0.05f) return;
  const glm::vec2 flat(d.x, d.z);
  const float flatLength = glm::length(flat);
  const glm::vec2 along = flatLength > 1e-4f ? flat / flatLength : glm::vec2(1.0f, 0.0f);
  const float slope = flatLength / -d.y;  // ground run per metre of height
  for (const MeshRenderer* r : renderers) {
    const Mesh* mesh = r->mesh.get();
    if (!mesh) continue;
    // The world box of the mesh's box: centre moved, half-extents through |M|.
    const glm::mat4& m = r->cachedWorld;
    const glm::vec3 e = (mesh->boundsMax() - mesh->boundsMin()) * 0.5f;
    const glm::mat3 a(m);
    boxes.push_back({glm::vec3(m * glm::vec4(mesh->boundsCenter(), 1.0f)),
                     glm::abs(a[0]) * e.x + glm::abs(a[1]) * e.y + glm::abs(a[2]) * e.z, MaterialShadowFactor(*r)});
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const ShadowBox& box = boxes[i];
    const float factor = box.factor;
    if (factor <= 0.0f) continue;
    const glm::vec3& c = box.centre;
    const glm::vec3& half = box.half;
    if (std::max(half.x, half.z) > def.maxHalfWidth || half.y * 2.0f < def.minHeight) continue;
    // Round footprints (bottles, barrels, people) and boxes alike: the mean
    // half-width, a little wider so the soft rim reaches past the foot.
    const float width = 0.6f * (half.x + half.z) + 0.02f;
    const float reach = half.y * 2.0f * slope;  // how far the top's shadow lands from the foot
    const float length = std::min(width + reach * 0.5f, width * def.maxStretch);
    ShadowBlob b;
    b.along = along;
    b.width = width;
    b.length = length;
    const glm::vec2 shift = along * (length - width);
    const float foot = c.y - half.y;
    glm::vec3 centre{c.x + shift.x, foot, c.z + shift.y};
    float soften = 1.0f;
    const int receiver = groundHeight && foot - groundHeight(c.x, c.z) > 0.05f ? ReceiverOf(boxes, i, def) : -1;
    if (receiver >= 0) {
      // On the top it stands on, inside that top's edges.
      const ShadowBox& top = boxes[static_cast<std::size_t>(receiver)];
      const float room = std::min(top.half.x, top.half.z);
      b.width = std::min(b.width, room);
      b.length = std::min(b.length, room);
      const float reachOut = std::max(b.width, b.length);
      for (int k : {0, 2}) {
        const float lo = top.centre[k] - top.half[k] + reachOut;
        const float hi = top.centre[k] + top.half[k] - reachOut;
        centre[k] = lo <= hi ? std::clamp(centre[k], lo, hi) : top.centre[k];
      }
      centre.y = top.centre.y + top.half.y;
    } else if (groundHeight) {
      // Follow the sun from the caster's foot down to the ground under it.
      const float gap = std::max(foot - groundHeight(c.x, c.z), 0.0f);
      const glm::vec2 fall = along * (gap * slope);
      centre = {centre.x + fall.x, 0.0f, centre.z + fall.y};
      centre.y = groundHeight(centre.x, centre.z);
      // Light from around the sun's disc blurs a shadow the farther it falls.
      b.width += 0.08f * gap;
      b.length += 0.08f * gap;
      soften = 1.0f / (1.0f + 0.25f * gap);
    }
    b.centre = centre;
    // A stretched shadow spreads the same shade over more ground.
    b.strength = std::clamp(def.strength * factor * soften * (0.6f + 0.4f * width / length), 0.0f, 1.0f);
    out.push_back(b);
  }
}

void BuildShadowMesh(const std::vector<ShadowBlob>& blobs, float lift, std::vector<ShadowVertex>& vertices) {
  // The rim's directions, worked out once: a frame lays hundreds of blobs.
  static const auto kRim = [] {
    std::array<glm::vec2, kShadowBlobSegments> rim{};
    for (int i = 0; i < kShadowBlobSegments; ++i) {
      const float t = glm::two_pi<float>() * static_cast<float>(i) / kShadowBlobSegments;
      rim[static_cast<std::size_t>(i)] = {std::cos(t), std::sin(t)};
    }
    return rim;
  }();
  vertices.clear();
  for (const ShadowBlob& b : blobs) {
    const glm::vec3 ax(b.along.x * b.length, 0.0f, b.along.y * b.length);
    const glm::vec3 az(-b.along.y * b.width, 0.0f, b.along.x * b.width);
    const glm::vec3 centre = b.centre + glm::vec3(0.0f, lift, 0.0f);
    vertices.push_back({centre, b.strength});
    for (const glm::vec2& r : kRim) vertices.push_back({centre + ax * r.x + az * r.y, 0.0f});
  }
}

void ShadowBlobIndices(std::size_t blobCount, std::vector<std::uint32_t>& out) {
  out.clear();
  const std::uint32_t perBlob = kShadowBlobSegments + 1;
  for (std::size_t b = 0; b < blobCount; ++b) {
    const std::uint32_t first = static_cast<std::uint32_t>(b) * perBlob;
    for (std::uint32_t i = 0; i < kShadowBlobSegments; ++i) {
      const std::uint32_t next = (i + 1) % kShadowBlobSegments;
      out.insert(out.end(), {first, first + 1 + i, first + 1 + next});
    }
  }
}

}  // namespace marksman::platform
