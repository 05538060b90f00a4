/*
 * Turns a list of casters into orthographic views along the light and answers questions about what
 * those views cover. ShadowCasterBounds gives a box, FitShadowMap frames it, HoldShadowMap chooses
 * between that frame and the last one, and FitNearShadowMap derives a smaller frame from the
 * range's; both fits end in MakeFit, so their matrices are built alike. The ball tests and
 * ShadowMapTexels work from a finished fit. ShadowReach keeps a grid in the clip space of the
 * range's fit and needs Begin, the AddCaster calls, Finish and then MayShade, in that order.
 */
#include "platform/render/shadow_map.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace marksman::platform {

ShadowBounds ShadowCasterBounds(const std::vector<MeshRenderer*>& renderers, const glm::vec3& eye,
                                const ShadowMapDef& def) {
  ShadowBounds b;
  // Distances are compared squared and over x and z only, so a caster's height above or below the
  // eye does not count towards the reach.
  const float reach2 = def.reach * def.reach;
  for (const MeshRenderer* r : renderers) {
    if (!r->mesh || r->mesh->ground) continue;
    if (r->cachedRadius > def.maxCasterHalfWidth) continue;
    const glm::vec2 across(r->cachedCentre.x - eye.x, r->cachedCentre.z - eye.z);
    if (glm::dot(across, across) > reach2) continue;
    b.Add(r->cachedCentre, r->cachedRadius);
  }
  return b;
}

namespace {

// Rounded up to a whole number of `step`s, at least one.
float RoundUp(float value, float step) { return std::max(std::ceil(value / step), 1.0f) * step; }

// The fit of the light's view `view` over `half` metres each side of
// `middle` and the depth between `depth` (near, far), in a map of `size`
// texels a side with one texel of clear border.
ShadowMapFit MakeFit(const glm::mat4& view, const glm::vec3& light, glm::vec2 middle, glm::vec2 half, glm::vec2 depth,
                     int size) {
  ShadowMapFit fit;
  const float inner = static_cast<float>(size - 2);
  const glm::mat4 proj =
      glm::ortho(middle.x - half.x, middle.x + half.x, middle.y - half.y, middle.y + half.y, depth.x, depth.y);
  fit.viewProj = proj * view;
  // Clip space -1..1 to the inner texels of the texture, depth to 0..1.
  const float border = 1.0f / static_cast<float>(size);
  // With 1024 texels, inner is 1022: clip -1 lands on 1/1024 and clip 1 on 1023/1024, which leaves
  // exactly the border texel free on each side.
  const float scale = 0.5f * inner / static_cast<float>(size);
  glm::mat4 toTexture(1.0f);
  toTexture[0][0] = scale;
  toTexture[1][1] = scale;
  toTexture[2][2] = 0.5f;
  toTexture[3] = glm::vec4(scale + border, scale + border, 0.5f, 1.0f);
  fit.lookup = toTexture * fit.viewProj;
  fit.texel = half * 2.0f / inner;
  fit.halfExtent = half;
  fit.light = light;
  fit.lightView = view;
  fit.middle = middle;
  fit.depth = depth;
  fit.valid = true;
  return fit;
}

}  // namespace

ShadowMapFit FitShadowMap(const ShadowBounds& bounds, const glm::vec3& lightDir, const ShadowMapDef& def) {
  ShadowMapFit fit;
  if (bounds.empty() || glm::dot(lightDir, lightDir) < 1e-12f) return fit;
  const glm::vec3 d = glm::normalize(lightDir);
  // A sun on or under the horizon lights nothing the map could hold.
  if (d.y > -0.02f) return fit;
  const int size = std::clamp(def.size, 64, 4096);
  const float step = std::max(def.step, 0.01f);
  // The light's frame: x and y across the light, z back towards the sun.
  const glm::vec3 worldUp = std::abs(d.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::vec3 right = glm::normalize(glm::cross(worldUp, -d));
  const glm::vec3 up = glm::cross(-d, right);
  // A pure rotation with no translation: positions in the light's frame are measured from the
  // world's origin, not from the box or the eye. Snapping the middle to whole texels below holds
  // still only because of this.
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -d[i];
  }
  glm::vec3 lo(1e30f);
  glm::vec3 hi(-1e30f);
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner((c & 1) ? bounds.max.x : bounds.min.x, (c & 2) ? bounds.max.y : bounds.min.y,
                           (c & 4) ? bounds.max.z : bounds.min.z);
    const glm::vec3 p(view * glm::vec4(corner, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const float maxHalf = std::max(def.maxHalfExtent, step);
  // Rounding comes before the cap, and the cap is rounded too, so the extent is a whole number of
  // steps either way. With a step of 8, a half width of 25 becomes 32, and a limit of 90 allows up
  // to 96.
  const glm::vec2 half(std::min(RoundUp((hi.x - lo.x) * 0.5f, step), RoundUp(maxHalf, step)),
                       std::min(RoundUp((hi.y - lo.y) * 0.5f, step), RoundUp(maxHalf, step)));
  // One texel of border all round stays clear (far), so the world outside reads as lit.
  const float inner = static_cast<float>(size - 2);
  const glm::vec2 texel = half * 2.0f / inner;
  const glm::vec2 middle = glm::round(glm::vec2(lo.x + hi.x, lo.y + hi.y) * 0.5f / texel) * texel;
  // Depth: view z grows towards the sun; the near plane sits past the box's sunward face.
  const float nearZ = std::ceil((hi.z + std::max(def.depthMargin, 0.0f)) / step) * step;
  const float farZ = std::floor(lo.z / step) * step - step;
  return MakeFit(view, d, middle, half, {-nearZ, -farZ}, size);
}

ShadowMapFit FitNearShadowMap(const ShadowMapFit& range, const ShadowMapFit& held, const glm::vec3& eye,
                              const ShadowMapDef& def) {
  if (!range.valid || !(def.nearHalfExtent > 0.0f)) return {};
  const float half = def.nearHalfExtent;
  if (half >= std::min(range.halfExtent.x, range.halfExtent.y)) return {};
  const int size = std::clamp(def.size, 64, 4096);
  const float texel = half * 2.0f / static_cast<float>(size - 2);
  // A step below one texel would be lost in the texel rounding, so the texel size is the smallest
  // step.
  const float step = std::max(def.nearStep, texel);
  const glm::vec2 at(range.lightView * glm::vec4(eye, 1.0f));
  // Exact float comparison works here because a near fit copies lightView, depth and the half
  // extent unchanged from its inputs.
  if (held.valid && held.lightView == range.lightView && held.depth == range.depth && held.halfExtent.x == half &&
      std::abs(at.x - held.middle.x) <= step && std::abs(at.y - held.middle.y) <= step) {
    return held;
  }
  // A new middle lies about half a step from the eye at most, yet is held until the eye is a full
  // step away. With a step of 2, an eye at 4.9 gets a middle near 4, which stays until the eye
  // passes about 6, so small moves around a rounding edge do not flip it.
  const glm::vec2 middle = glm::round(glm::round(at / step) * step / texel) * texel;
  return MakeFit(range.lightView, range.light, middle, glm::vec2(half), range.depth, size);
}

// Returns a reference to one of its arguments, so both fits must outlive the use of the result.
const ShadowMapFit& HoldShadowMap(const ShadowMapFit& held, const ShadowMapFit& fitted, const ShadowBounds& bounds) {
  if (!held.valid || !fitted.valid || bounds.empty() || held.light != fitted.light) return fitted;
  if (held.halfExtent.x > 2.0f * fitted.halfExtent.x || held.halfExtent.y > 2.0f * fitted.halfExtent.y) return fitted;
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 corner((c & 1) ? bounds.max.x : bounds.min.x, (c & 2) ? bounds.max.y : bounds.min.y,
                           (c & 4) ? bounds.max.z : bounds.min.z);
    const glm::vec4 p = held.viewProj * glm::vec4(corner, 1.0f);
    // The projection is orthographic, so w is 1 and clip coordinates are compared without a
    // divide. One corner outside is enough to give up the held map.
    if (std::abs(p.x) > 1.0f || std::abs(p.y) > 1.0f || p.z < -1.0f || p.z > 1.0f) return fitted;
  }
  return held;
}

bool InsideShadowMap(const ShadowMapFit& fit, const glm::vec3& centre, float radius) {
  if (!fit.valid) return false;
  const glm::vec4 p = fit.viewProj * glm::vec4(centre, 1.0f);
  // Metres become clip units by dividing by the half extent: a 3 m ball in a map covering 96 m
  // each side has a margin of 0.03125. The lower limit avoids dividing by zero.
  const glm::vec2 margin = radius / glm::max(fit.halfExtent, glm::vec2(1e-4f));
  // The radius widens the test across the light only; in depth just the centre must lie between
  // the near and far planes.
  return std::abs(p.x) + margin.x <= 1.0f && std::abs(p.y) + margin.y <= 1.0f && p.z >= -1.0f && p.z <= 1.0f;
}

bool TouchesShadowMap(const ShadowMapFit& fit, const glm::vec3& centre, float radius) {
  if (!fit.valid) return false;
  const glm::vec4 p = fit.viewProj * glm::vec4(centre, 1.0f);
  const glm::vec2 margin = radius / glm::max(fit.halfExtent, glm::vec2(1e-4f));
  // Depth is left out, so a ball anywhere along the light counts as touching when its disc
  // overlaps the map's square.
  return std::abs(p.x) - margin.x <= 1.0f && std::abs(p.y) - margin.y <= 1.0f;
}

glm::ivec4 ShadowMapTexels(const ShadowMapFit& fit, const glm::vec3& centre, float radius, int mapSize, int pad) {
  if (!fit.valid || mapSize < 3) return {0, 0, 0, 0};
  const glm::vec4 p = fit.viewProj * glm::vec4(centre, 1.0f);
  const glm::vec2 margin = radius / glm::max(fit.halfExtent, glm::vec2(1e-4f));
  // Clip x, y -1..1 fill the inner texels 1..mapSize-1.
  const float inner = static_cast<float>(mapSize - 2);
  // In a 1024 map covering 96 m each side, a 3 m ball at the middle spans texels 496.03 to 527.97;
  // rounded outwards and with a pad of 2 that gives 494 to 530.
  const auto texel = [&](float clip) { return 1.0f + (clip * 0.5f + 0.5f) * inner; };
  const glm::ivec2 lo(static_cast<int>(std::floor(texel(p.x - margin.x))) - pad,
                      static_cast<int>(std::floor(texel(p.y - margin.y))) - pad);
  const glm::ivec2 hi(static_cast<int>(std::ceil(texel(p.x + margin.x))) + pad,
                      static_cast<int>(std::ceil(texel(p.y + margin.y))) + pad);
  const glm::ivec2 a = glm::clamp(lo, glm::ivec2(0), glm::ivec2(mapSize));
  const glm::ivec2 b = glm::clamp(hi, glm::ivec2(0), glm::ivec2(mapSize));
  if (a.x >= b.x || a.y >= b.y) return {0, 0, 0, 0};
  return {a.x, a.y, b.x, b.y};
}

void ShadowReach::Begin(const ShadowMapFit& range, const ShadowMapFit& near) {
  range_ = range;
  near_ = near;
  // Dropping the old sums makes MayShade answer false until Finish has run for the new grid.
  marked_.assign(static_cast<std::size_t>(kCells) * kCells, 0);
  summed_.clear();
}

glm::ivec4 ShadowReach::Cells(const glm::vec3& min, const glm::vec3& max) const {
  glm::vec2 lo(1e30f);
  glm::vec2 hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    const glm::vec2 p(range_.viewProj * glm::vec4(corner, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const auto cell = [](float clip) {
    // A clip value of exactly 1 gives cell 128, one past the last, which is why the results are
    // held to kCells - 1.
    return static_cast<int>(std::floor((std::clamp(clip, -1.0f, 1.0f) * 0.5f + 0.5f) * static_cast<float>(kCells)));
  };
  // Wholly past an edge: no cell (the map reads "lit" there).
  if (hi.x < -1.0f || hi.y < -1.0f || lo.x > 1.0f || lo.y > 1.0f) return {1, 1, 0, 0};
  return {std::min(cell(lo.x), kCells - 1), std::min(cell(lo.y), kCells - 1), std::min(cell(hi.x), kCells - 1),
          std::min(cell(hi.y), kCells - 1)};
}

void ShadowReach::AddCaster(const glm::vec3& centre, float radius, float pad) {
  if (!range_.valid || marked_.empty()) return;
  const float r = radius + pad;
  // The cube around the ball covers at least its disc across the light, so the marks may be too
  // many but not too few.
  const glm::ivec4 c = Cells(centre - glm::vec3(r), centre + glm::vec3(r));
  for (int y = c.y; y <= c.w; ++y) {
    for (int x = c.x; x <= c.z; ++x) marked_[static_cast<std::size_t>(y * kCells + x)] = 1;
  }
}

void ShadowReach::Finish() {
  if (!range_.valid || marked_.empty()) return;
  const int n = kCells + 1;
  summed_.assign(static_cast<std::size_t>(n) * n, 0);
  for (int y = 0; y < kCells; ++y) {
    int row = 0;
    for (int x = 0; x < kCells; ++x) {
      row += marked_[static_cast<std::size_t>(y * kCells + x)];
      // Each entry becomes the number of marked cells in the rectangle from the grid's corner up
      // to and including cell (x, y). Row 0 and column 0 stay zero, so MayShade can look up a
      // rectangle at the edge without a special case.
      summed_[static_cast<std::size_t>((y + 1) * n + x + 1)] = summed_[static_cast<std::size_t>(y * n + x + 1)] + row;
    }
  }
}

bool ShadowReach::MayShade(const glm::vec3& min, const glm::vec3& max) const {
  if (!range_.valid || summed_.empty()) return false;
  const glm::vec3 centre = (min + max) * 0.5f;
  const float radius = glm::length(max - min) * 0.5f;
  // Past the range's map the grid holds nothing, but the finer map around
  // the eye may reach a little beyond it: what lies there counts as reached.
  if (!InsideShadowMap(range_, centre, radius) && near_.valid && TouchesShadowMap(near_, centre, radius)) return true;
  const glm::ivec4 c = Cells(min, max);
  if (c.x > c.z || c.y > c.w) return false;
  const int n = kCells + 1;
  const auto at = [&](int x, int y) { return summed_[static_cast<std::size_t>(y * n + x)]; };
  // The count inside a rectangle from four corner sums, whatever its size: for cells 2..3 by 5..6
  // it is at(4,7) - at(2,7) - at(4,5) + at(2,5).
  return at(c.z + 1, c.w + 1) - at(c.x, c.w + 1) - at(c.z + 1, c.y) + at(c.x, c.y) > 0;
}

}  // namespace marksman::platform
