// Something the canvas draws in its widget's rectangle: an image or a label.
// A graphic that is disabled, or whose object is inactive, is neither drawn
// nor hit by pointers; its children still are.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/render/overlay.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

/// Where a graphic writes its triangles: positions in the widget's own space
/// (pivot at the origin), turned into window pixels and clipped by the canvas.
/// It starts a new batch whenever the mode or the clip changes, so one
/// graphic may mix modes (a panel's flat middle is drawn solid).
class UiGeometry {
 public:
  explicit UiGeometry(OverlayDrawList& out) : out_(out) {}

  /// Set before each graphic: its transform to window pixels and its clip (pixels; none when `clipped` is false).
  void Begin(const glm::mat3& toPixels, float pixelsPerUnit, bool clipped, const glm::ivec4& clip);
  /// Closes the last batch.
  void Finish();

  /// An axis-aligned quad of the widget's space; uv0 at `min`, uv1 at `max`.
  void Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, std::uint32_t color,
            OverlayMode mode = OverlayMode::Sprite, std::uint8_t edge = 128, std::uint8_t softness = 0);
  /// A solid quad shaded from `bottom` to `top` colour.
  void SolidQuad(glm::vec2 min, glm::vec2 max, std::uint32_t bottom, std::uint32_t top);
  void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 uva, glm::vec2 uvb, glm::vec2 uvc,
                std::uint32_t color, OverlayMode mode = OverlayMode::Sprite);
  /// Window pixels per widget unit (for softness that should look the same at every size).
  float pixelsPerUnit() const { return pixelsPerUnit_; }

 private:
  void Use(OverlayMode mode);
  std::uint32_t Vertex(glm::vec2 p, glm::vec2 uv, std::uint32_t color, std::uint8_t edge, std::uint8_t softness);
  OverlayDrawList& out_;
  glm::mat3 toPixels_{1.0f};
  float pixelsPerUnit_ = 1.0f;
  bool clipped_ = false;
  glm::ivec4 clip_{0};
  bool open_ = false;
};

class Graphic : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Graphic; }

  /// Multiplies what is drawn; alpha 0 draws nothing but still takes pointers.
  glm::vec4 color{1.0f};
  /// Takes pointers (and so stops them reaching the view and what is below).
  bool raycastTarget = true;

  /// Writes the graphic's triangles for rectangle `rect` in its own space; `tint`
  /// is the colour of a button's state multiplied into `color`.
  virtual void Populate(UiGeometry& out, const UiRect& rect, const glm::vec4& tint) = 0;

  /// The state colour set by a button or slider that uses this graphic.
  glm::vec4 stateTint{1.0f};
};

}  // namespace marksman::platform
