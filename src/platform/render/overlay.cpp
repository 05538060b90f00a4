#include "platform/render/overlay.h"

namespace marksman::platform {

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
