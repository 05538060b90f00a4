/*
 * Turns quads and triangles given in a widget's own space into vertices, indices and batches
 * appended to one draw list. Begin sets the transform and clip for the shapes that follow, and
 * each shape has Use open a matching batch before it adds vertices. A batch gets its index count
 * only in Finish, so that must also run after the last shape.
 */
#include "platform/ui/graphic.h"

namespace marksman::platform {

void UiGeometry::Begin(const glm::mat3& toPixels, float pixelsPerUnit, bool clipped, const glm::ivec4& clip) {
  toPixels_ = toPixels;
  pixelsPerUnit_ = pixelsPerUnit;
  // Compared before the old clip is overwritten below. Graphics with the same clip and mode go on
  // sharing one batch, and the rectangles are not compared when neither graphic is clipped.
  if (open_ && (clipped != clipped_ || (clipped && clip != clip_))) Finish();
  clipped_ = clipped;
  clip_ = clip;
}

void UiGeometry::Finish() {
  if (!open_) return;
  OverlayBatch& b = out_.batches.back();
  // Indices are only appended, so the count is the growth since the batch opened: opened at 12
  // with 30 now in the list gives 18.
  b.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - b.firstIndex;
  open_ = false;
}

void UiGeometry::Use(OverlayMode mode) {
  if (open_ && out_.batches.back().mode == mode) return;
  Finish();
  OverlayBatch b;
  b.firstIndex = static_cast<std::uint32_t>(out_.indices.size());
  b.mode = mode;
  b.clipped = clipped_;
  b.clip = clip_;
  out_.batches.push_back(b);
  open_ = true;
}

std::uint32_t UiGeometry::Vertex(glm::vec2 p, glm::vec2 uv, std::uint32_t color, std::uint8_t edge,
                                 std::uint8_t softness) {
  OverlayVertex v;
  v.position = glm::vec2(toPixels_ * glm::vec3(p, 1.0f));
  v.uv = uv;
  v.color = color;
  // Read from the open batch, so Use must run before the first vertex of a shape.
  v.mode = static_cast<std::uint8_t>(out_.batches.back().mode);
  v.edge = edge;
  v.softness = softness;
  out_.vertices.push_back(v);
  return static_cast<std::uint32_t>(out_.vertices.size() - 1);
}

void UiGeometry::Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, std::uint32_t color,
                      OverlayMode mode, std::uint8_t edge, std::uint8_t softness) {
  // Alpha is the top byte of the colour. Leaving before Use keeps an invisible quad from splitting
  // a batch or opening an empty one.
  if (max.x <= min.x || max.y <= min.y || (color >> 24) == 0) return;
  Use(mode);
  std::uint32_t a = Vertex(min, uv0, color, edge, softness);
  std::uint32_t b = Vertex({max.x, min.y}, {uv1.x, uv0.y}, color, edge, softness);
  std::uint32_t c = Vertex(max, uv1, color, edge, softness);
  std::uint32_t d = Vertex({min.x, max.y}, {uv0.x, uv1.y}, color, edge, softness);
  auto& idx = out_.indices;
  idx.insert(idx.end(), {a, b, c, a, c, d});
}

void UiGeometry::SolidQuad(glm::vec2 min, glm::vec2 max, std::uint32_t bottom, std::uint32_t top) {
  // Skipped only when both ends are transparent; a fade from nothing to a colour is still drawn.
  if (max.x <= min.x || max.y <= min.y || ((bottom >> 24) == 0 && (top >> 24) == 0)) return;
  Use(OverlayMode::Solid);
  std::uint32_t a = Vertex(min, {0, 0}, bottom, 128, 0);
  std::uint32_t b = Vertex({max.x, min.y}, {0, 0}, bottom, 128, 0);
  std::uint32_t c = Vertex(max, {0, 0}, top, 128, 0);
  std::uint32_t d = Vertex({min.x, max.y}, {0, 0}, top, 128, 0);
  auto& idx = out_.indices;
  idx.insert(idx.end(), {a, b, c, a, c, d});
}

void UiGeometry::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 uva, glm::vec2 uvb, glm::vec2 uvc,
                          std::uint32_t color, OverlayMode mode) {
  if ((color >> 24) == 0) return;
  Use(mode);
  std::uint32_t ia = Vertex(a, uva, color, 128, 0);
  std::uint32_t ib = Vertex(b, uvb, color, 128, 0);
  std::uint32_t ic = Vertex(c, uvc, color, 128, 0);
  out_.indices.insert(out_.indices.end(), {ia, ib, ic});
}

}  // namespace marksman::platform
