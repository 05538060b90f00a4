#include "platform/ui/graphic.h"

namespace marksman::platform {

std::uint32_t UiGeometry::Vertex(glm::vec2 p, glm::vec2 uv, std::uint32_t color, OverlayMode mode, std::uint8_t edge,
                                 std::uint8_t softness) {
  OverlayVertex v;
  v.position = glm::vec2(toPixels_ * glm::vec3(p, 1.0f));
  v.uv = uv;
  v.color = color;
  v.mode = mode == OverlayMode::Text ? 255 : 0;
  v.edge = edge;
  v.softness = softness;
  out_.vertices.push_back(v);
  return static_cast<std::uint32_t>(out_.vertices.size() - 1);
}

void UiGeometry::Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, std::uint32_t color,
                      OverlayMode mode, std::uint8_t edge, std::uint8_t softness) {
  if (max.x <= min.x || max.y <= min.y) return;
  std::uint32_t a = Vertex(min, uv0, color, mode, edge, softness);
  std::uint32_t b = Vertex({max.x, min.y}, {uv1.x, uv0.y}, color, mode, edge, softness);
  std::uint32_t c = Vertex(max, uv1, color, mode, edge, softness);
  std::uint32_t d = Vertex({min.x, max.y}, {uv0.x, uv1.y}, color, mode, edge, softness);
  auto& idx = out_.indices;
  idx.push_back(a);
  idx.push_back(b);
  idx.push_back(c);
  idx.push_back(a);
  idx.push_back(c);
  idx.push_back(d);
}

void UiGeometry::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 uva, glm::vec2 uvb, glm::vec2 uvc,
                          std::uint32_t color) {
  std::uint32_t ia = Vertex(a, uva, color, OverlayMode::Sprite, 128, 0);
  std::uint32_t ib = Vertex(b, uvb, color, OverlayMode::Sprite, 128, 0);
  std::uint32_t ic = Vertex(c, uvc, color, OverlayMode::Sprite, 128, 0);
  out_.indices.push_back(ia);
  out_.indices.push_back(ib);
  out_.indices.push_back(ic);
}

}  // namespace marksman::platform
