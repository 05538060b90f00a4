#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/registry.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"

namespace marksman::platform {

float Canvas::ScaleFactorFor(glm::vec2 pixels) const {
  glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1.0f));
  pixels = glm::max(pixels, glm::vec2(1.0f));
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  float logW = std::log2(pixels.x / ref.x);
  float logH = std::log2(pixels.y / ref.y);
  return std::exp2(logW + (logH - logW) * m);
}

float Canvas::ScaleFactor() const { return ScaleFactorFor(glm::vec2(ScreenSize())); }

glm::vec2 Canvas::Size() const {
  glm::vec2 px(ScreenSize());
  return px / ScaleFactorFor(px);
}

void Canvas::OnEnable() { ComponentRegistry<Canvas>::Add(this); }
void Canvas::OnDisable() { ComponentRegistry<Canvas>::Remove(this); }

GameObject& CreateCanvas(std::string name, int sortingOrder) {
  GameObject& object = Engine::Current().CreateObject(std::move(name));
  object.SetLayer(5);  // the interface's own layer, away from the world's
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  object.AddComponent<RectTransform>();
  return object;
}

}  // namespace marksman::platform
