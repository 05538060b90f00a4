#include "platform/render/overlay.h"

#include <algorithm>
#include <array>

namespace marksman::platform {

namespace {

struct Box {
  glm::vec2 lo{0.0f};
  glm::vec2 hi{0.0f};
  bool Empty() const { return !(hi.x > lo.x && hi.y > lo.y); }
  bool Contains(const Box& o) const { return lo.x <= o.lo.x && lo.y <= o.lo.y && hi.x >= o.hi.x && hi.y >= o.hi.y; }
  Box Intersect(const Box& o) const { return {glm::max(lo, o.lo), glm::min(hi, o.hi)}; }
  float Area() const { return Empty() ? 0.0f : (hi.x - lo.x) * (hi.y - lo.y); }
};

// One shape of the list: a rectangle as UiGeometry lays it (vertices v, v+1,
// v+2, v+3 at min, (max.x, min.y), max, (min.x, max.y); indices v v+1 v+2 v
// v+2 v+3), or any triangle.
struct Shape {
  std::uint32_t firstIndex = 0;
  std::uint32_t vertex = 0;  // a rectangle's first vertex
  bool rectangle = false;
  bool opaque = false;       // an opaque solid rectangle
  bool keep = true;
  std::uint32_t batch = 0;
  Box box;                   // where it can draw: its bounds within the target and its clip
};

bool IsRectangle(const OverlayDrawList& list, std::uint32_t at, std::uint32_t end) {
  if (at + 6 > end) return false;
  const std::uint32_t* i = &list.indices[at];
  const std::uint32_t v = i[0];
  if (!(i[1] == v + 1 && i[2] == v + 2 && i[3] == v && i[4] == v + 2 && i[5] == v + 3)) return false;
  if (static_cast<std::size_t>(v) + 3 >= list.vertices.size()) return false;
  const glm::vec2 a = list.vertices[v].position;
  const glm::vec2 b = list.vertices[v + 1].position;
  const glm::vec2 c = list.vertices[v + 2].position;
  const glm::vec2 d = list.vertices[v + 3].position;
  return b == glm::vec2(c.x, a.y) && d == glm::vec2(a.x, c.y) && c.x > a.x && c.y > a.y;
}

// Cuts a rectangle to `to` along the axes where that re-rounds nothing:
// texture coordinates follow the cut, colours only where they do not change
// along the axis.
void CutRectangle(OverlayDrawList& list, std::uint32_t v, const Box& to) {
  OverlayVertex* q = &list.vertices[v];
  const glm::vec2 lo = q[0].position;
  const glm::vec2 hi = q[2].position;
  const glm::vec2 uvLo = q[0].uv;
  const glm::vec2 uvHi = q[2].uv;
  const bool flatX = q[0].color == q[1].color && q[3].color == q[2].color;
  const bool flatY = q[0].color == q[3].color && q[1].color == q[2].color;
  glm::vec2 newLo = lo;
  glm::vec2 newHi = hi;
  if (flatX) {
    newLo.x = std::max(lo.x, to.lo.x);
    newHi.x = std::min(hi.x, to.hi.x);
  }
  if (flatY) {
    newLo.y = std::max(lo.y, to.lo.y);
    newHi.y = std::min(hi.y, to.hi.y);
  }
  if (newLo == lo && newHi == hi) return;
  const glm::vec2 span = hi - lo;
  auto uvAt = [&](glm::vec2 p) { return uvLo + (uvHi - uvLo) * ((p - lo) / span); };
  const glm::vec2 uv0 = newLo == lo ? uvLo : uvAt(newLo);
  const glm::vec2 uv1 = newHi == hi ? uvHi : uvAt(newHi);
  q[0].position = newLo;
  q[1].position = {newHi.x, newLo.y};
  q[2].position = newHi;
  q[3].position = {newLo.x, newHi.y};
  q[0].uv = uv0;
  q[1].uv = {uv1.x, uv0.y};
  q[2].uv = uv1;
  q[3].uv = {uv0.x, uv1.y};
}

}  // namespace

int TrimOverlay(OverlayDrawList& list, glm::ivec2 size) {
  const Box target{{0.0f, 0.0f}, glm::vec2(size)};
  // A rectangle this large or more gets a batch of its own when opaque: below
  // it the saving on blending is smaller than another draw call.
  const float largeArea = target.Area() / 64.0f;
  thread_local std::vector<Shape> shapes;
  shapes.clear();
  for (std::uint32_t b = 0; b < list.batches.size(); ++b) {
    const OverlayBatch& batch = list.batches[b];
    Box area = target;
    if (batch.clipped) {
      const glm::vec2 lo(batch.clip.x, batch.clip.y);
      area = area.Intersect({lo, lo + glm::vec2(std::max(batch.clip.z, 0), std::max(batch.clip.w, 0))});
    }
    const std::uint32_t end = std::min<std::uint32_t>(batch.firstIndex + batch.indexCount,
                                                     static_cast<std::uint32_t>(list.indices.size()));
    for (std::uint32_t at = batch.firstIndex; at + 3 <= end;) {
      Shape s;
      s.firstIndex = at;
      s.batch = b;
      s.rectangle = IsRectangle(list, at, end);
      const std::uint32_t count = s.rectangle ? 6 : 3;
      Box bounds{glm::vec2(1e30f), glm::vec2(-1e30f)};
      bool valid = true;
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t i = list.indices[at + k];
        if (i >= list.vertices.size()) {
          valid = false;
          break;
        }
        bounds.lo = glm::min(bounds.lo, list.vertices[i].position);
        bounds.hi = glm::max(bounds.hi, list.vertices[i].position);
      }
      if (!valid) return 0;  // not a list the canvas made: leave it as it is
      s.box = bounds.Intersect(area);
      s.keep = !s.box.Empty();
      if (s.keep && s.rectangle) {
        s.vertex = list.indices[at];
        if (!area.Contains(bounds)) CutRectangle(list, s.vertex, area);
        bool opaque = batch.mode == OverlayMode::Solid;
        for (std::uint32_t k = 0; k < 4 && opaque; ++k) opaque = (list.vertices[s.vertex + k].color >> 24) == 0xFFu;
        s.opaque = opaque;
      }
      shapes.push_back(s);
      at += count;
    }
  }
  // From the top down: what a later opaque rectangle covers cannot show.
  std::array<Box, 16> covers;
  std::size_t coverCount = 0;
  int dropped = 0;
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    Shape& s = *it;
    if (s.keep) {
      for (std::size_t c = 0; c < coverCount; ++c) {
        if (covers[c].Contains(s.box)) {
          s.keep = false;
          break;
        }
      }
    }
    if (!s.keep) {
      ++dropped;
      continue;
    }
    if (!s.opaque) continue;
    // The largest opaque rectangles so far hide what lies below them.
    if (coverCount < covers.size()) {
      covers[coverCount++] = s.box;
    } else {
      Box* smallest = std::min_element(covers.begin(), covers.end(),
                                       [](const Box& a, const Box& b) { return a.Area() < b.Area(); });
      if (smallest->Area() < s.box.Area()) *smallest = s.box;
    }
  }
  if (dropped == 0 && std::none_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.opaque && s.box.Area() >= largeArea;
      })) {
    return 0;
  }
  // Rewrite the indices and batches in the same order, without what was dropped.
  thread_local std::vector<std::uint32_t> indices;
  thread_local std::vector<OverlayBatch> batches;
  indices.clear();
  batches.clear();
  for (const Shape& s : shapes) {
    if (!s.keep) continue;
    const OverlayBatch& from = list.batches[s.batch];
    const bool opaque = s.opaque && s.box.Area() >= largeArea;
    OverlayBatch* to = batches.empty() ? nullptr : &batches.back();
    if (!to || to->mode != from.mode || to->clipped != from.clipped || (from.clipped && to->clip != from.clip) ||
        to->opaque != opaque) {
      OverlayBatch b = from;
      b.firstIndex = static_cast<std::uint32_t>(indices.size());
      b.indexCount = 0;
      b.opaque = opaque;
      batches.push_back(b);
      to = &batches.back();
    }
    const std::uint32_t count = s.rectangle ? 6 : 3;
    indices.insert(indices.end(), list.indices.begin() + s.firstIndex, list.indices.begin() + s.firstIndex + count);
    to->indexCount += count;
  }
  list.indices.swap(indices);
  list.batches.swap(batches);
  return dropped;
}

std::int64_t OpaqueCoverStart(const OverlayDrawList& list, glm::ivec2 size) {
  const glm::vec2 full(static_cast<float>(size.x), static_cast<float>(size.y));
  for (std::size_t b = list.batches.size(); b-- > 0;) {
    const OverlayBatch& batch = list.batches[b];
    if (batch.mode != OverlayMode::Solid || batch.clipped) continue;
    // Quads are two triangles, six indices: a b c, a c d.
    const std::uint32_t end = batch.firstIndex + batch.indexCount;
    for (std::uint32_t q = batch.firstIndex; q + 6 <= end && q + 6 <= list.indices.size(); q += 6) {
      const std::uint32_t last = end - 6 - (q - batch.firstIndex);  // from the batch's end backwards
      if ((last - batch.firstIndex) % 6 != 0) continue;
      glm::vec2 lo(1e30f);
      glm::vec2 hi(-1e30f);
      bool opaque = true;
      for (std::uint32_t k = 0; k < 6; ++k) {
        const std::uint32_t i = list.indices[last + k];
        if (i >= list.vertices.size()) return -1;
        const OverlayVertex& v = list.vertices[i];
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        opaque = opaque && (v.color >> 24) == 0xFFu;
      }
      // Laid out as UiGeometry lays a rectangle: a b c, a c d with a and c opposite corners.
      const std::uint32_t* q6 = &list.indices[last];
      const glm::vec2 a = list.vertices[q6[0]].position;
      const glm::vec2 bq = list.vertices[q6[1]].position;
      const glm::vec2 c = list.vertices[q6[2]].position;
      const glm::vec2 d = list.vertices[q6[5]].position;
      const bool rectangle = q6[0] == q6[3] && q6[2] == q6[4] && bq == glm::vec2(c.x, a.y) && d == glm::vec2(a.x, c.y);
      if (opaque && rectangle && lo.x <= 0.0f && lo.y <= 0.0f && hi.x >= full.x && hi.y >= full.y) {
        return static_cast<std::int64_t>(last);
      }
    }
  }
  return -1;
}

}  // namespace marksman::platform
