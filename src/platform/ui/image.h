// A sprite drawn in the widget's rectangle: plain, nine-sliced (rounded
// panels and buttons keep their corners at any size), or filled part way
// (bars and round timers). No sprite draws a solid colour.
#pragma once

#include "platform/render/sprite_atlas.h"
#include "platform/ui/graphic.h"

namespace marksman::platform {

enum class ImageType : unsigned char { Simple, Sliced, Filled };
enum class FillMethod : unsigned char { Horizontal, Vertical, Radial360 };

/// A soft rounded-rectangle shadow drawn under an image (panels and buttons lifted off the screen).
struct DropShadow {
  bool enabled = false;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.5f};
  /// Offset of the shadow in reference pixels (down by default).
  glm::vec2 offset{0.0f, -8.0f};
  /// How far the blur reaches past the image, reference pixels.
  float spread = 24.0f;
};

class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(const Sprite* s, ImageType t = ImageType::Simple) : sprite(s), type(t) {}

  const Sprite* sprite = nullptr;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the
  /// bottom, 1 from the top. Radial: starts at 0 top, 1 right, 2 bottom, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  /// Keeps the sprite's proportions inside the rectangle (icons).
  bool preserveAspect = false;
  /// Scales nine-slice borders: 2 makes the corners half as big.
  float pixelsPerUnitMultiplier = 1.0f;
  DropShadow dropShadow;

  /// How much of a filled image shows, 0..1.
  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1; not-a-number counts as 0 (1 / 0 is infinity and so fills it).
  void SetFillAmount(float amount);

  void Populate(UiGeometry& out, const UiRect& rect, const glm::vec4& tint) override;

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace marksman::platform
