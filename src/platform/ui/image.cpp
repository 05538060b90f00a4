/*
 * Turns an image's settings into quads and triangles for UiGeometry. Populate draws the optional
 * shadow first so that it lies underneath, then fits the rectangle to the sprite's proportions if
 * asked, and then picks a path by sprite, type and fill method. Sliced cuts a rectangle into a
 * three by three grid with fixed borders, and Radial builds a fan of triangles round the centre.
 * Without a sprite the same shapes are drawn in solid mode.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/render/mesh.h"
#include "platform/ui/widget_skins.h"

namespace marksman::platform {

void Image::SetFillAmount(float amount) {
  // std::clamp hands not-a-number back unchanged, since its comparisons are all false, so it is
  // replaced first.
  if (std::isnan(amount)) amount = 0.0f;
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

namespace {

constexpr float kPi = 3.14159265f;

void Sliced(UiGeometry& out, const Sprite& s, const UiRect& r, std::uint32_t color, float ppuMultiplier,
            bool skipCentre = false) {
  // Borders in widget units, shrunk together when the rectangle is too small for them.
  glm::vec4 b = s.border / std::max(ppuMultiplier, 1e-3f);
  // Borders of 24 and 24 in a rectangle 30 wide give 30 / 48 = 0.625, so each becomes 15 and they
  // meet without overlapping. The lower limit on the divisor covers a sprite with no border on
  // this axis.
  float sx = std::min(1.0f, r.width() / std::max(b.x + b.z, 1e-3f));
  float sy = std::min(1.0f, r.height() / std::max(b.y + b.w, 1e-3f));
  // One factor for both axes keeps the corners in proportion, even when only one side is too
  // short.
  float k = std::min(sx, sy);
  b *= k;
  const float xs[4] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
  const float ys[4] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
  const glm::vec2 size(s.size);
  // Taken from the full border, not the shrunk one, so a small rectangle shows the whole corner
  // scaled down rather than cropped.
  const float us[4] = {0.0f, s.border.x / size.x, 1.0f - s.border.z / size.x, 1.0f};
  const float vs[4] = {0.0f, s.border.y / size.y, 1.0f - s.border.w / size.y, 1.0f};
  // The eight edges first, then the middle: a plain middle is drawn solid,
  // and one change of batch per image is all it costs.
  const bool solidCentre = s.centre == SpriteCentre::Flat || s.centre == SpriteCentre::VerticalGradient;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && (skipCentre || solidCentre || s.centre == SpriteCentre::Empty)) continue;
      // Cells left without width or height, such as those of a missing border, are dropped by
      // Quad.
      out.Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, s.UvAt({us[i], vs[j]}), s.UvAt({us[i + 1], vs[j + 1]}), color);
    }
  }
  if (solidCentre && !skipCentre) {
    const glm::vec4 tint = UnpackColor(color);
    out.SolidQuad({xs[1], ys[1]}, {xs[2], ys[2]}, PackColor(tint * s.centreBottom), PackColor(tint * s.centreTop));
  }
}

// The point where a ray from the centre at `angle` (radians, 0 up, clockwise) leaves the rectangle.
glm::vec2 EdgePoint(const UiRect& r, float angle) {
  glm::vec2 c = r.center();
  glm::vec2 half = r.size() * 0.5f;
  glm::vec2 d(std::sin(angle), std::cos(angle));
  // A ray nearly parallel to a side never reaches it in practice; the huge distance lets the other
  // axis win the minimum and avoids dividing by zero.
  float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
  float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

// Walks the sweep from the origin in steps that end at each corner passed, and draws one triangle
// from the centre per step. For a square filled a quarter clockwise from the top, the cuts are 0,
// 45 and 90 degrees, which gives two triangles that meet at the top-right corner.
void Radial(UiGeometry& out, const Sprite& s, const UiRect& r, std::uint32_t color, float amount, int origin,
            bool clockwise, OverlayMode mode = OverlayMode::Sprite) {
  if (amount <= 0.0f) return;
  auto uvOf = [&](glm::vec2 p) { return s.UvAt((p - r.min) / glm::max(r.size(), glm::vec2(1e-6f))); };
  // The double remainder brings a negative origin into 0..3 as well: -1 becomes 3, a start at 270
  // degrees.
  const float start = static_cast<float>(((origin % 4) + 4) % 4) * kPi * 0.5f;
  const float sweep = amount * 2.0f * kPi;
  const float dir = clockwise ? 1.0f : -1.0f;
  // Corner angles split the sweep so each triangle's outer edge lies on one side.
  float cuts[8];
  // At most six cuts are stored: the start, four corners and the end.
  int n = 0;
  cuts[n++] = 0.0f;
  glm::vec2 half = r.size() * 0.5f;
  float cornerA = std::atan2(half.x, half.y);  // from up to the top-right corner
  const float corners[4] = {cornerA, kPi - cornerA, kPi + cornerA, 2.0f * kPi - cornerA};
  float rel[4];
  for (int k = 0; k < 4; ++k) {
    // How far the sweep must turn from the start to reach this corner, brought into 0 to a full
    // turn below. Starting at 90 degrees clockwise, the 45 degree corner of a square comes out at
    // 315, the last one reached.
    float a = clockwise ? corners[k] - start : start - corners[k];
    while (a < 0.0f) a += 2.0f * kPi;
    while (a >= 2.0f * kPi) a -= 2.0f * kPi;
    rel[k] = a;
  }
  std::sort(rel, rel + 4);
  for (float a : rel) {
    // Strictly inside the sweep, so a corner exactly at the start or the end adds no triangle
    // without area.
    if (a > 0.0f && a < sweep) cuts[n++] = a;
  }
  cuts[n++] = sweep;
  glm::vec2 c = r.center();
  glm::vec2 uvc = uvOf(c);
  for (int k = 0; k + 1 < n; ++k) {
    glm::vec2 p0 = EdgePoint(r, start + dir * cuts[k]);
    glm::vec2 p1 = EdgePoint(r, start + dir * cuts[k + 1]);
    out.Triangle(c, p0, p1, uvc, uvOf(p0), uvOf(p1), color, mode);
  }
}

}  // namespace

void Image::Populate(UiGeometry& out, const UiRect& rectIn, const glm::vec4& tint) {
  const Sprite& s = sprite ? *sprite : *SpriteAtlas::Shared().White();
  const std::uint32_t c = PackColor(color * tint);
  UiRect r = rectIn;
  const WidgetSkins* skins = CurrentWidgetSkins();
  const Sprite* shadowSprite = dropShadow.enabled && skins ? skins->PanelShadow() : nullptr;
  if (shadowSprite) {
    // The shadow sprite's edge lies 24 of its pixels inside it; scaled so
    // that margin becomes `spread`.
    const float k = dropShadow.spread / 24.0f;
    UiRect sr{r.min + dropShadow.offset - glm::vec2(dropShadow.spread), r.max + dropShadow.offset + glm::vec2(dropShadow.spread)};
    glm::vec4 sc = dropShadow.color;
    // The shadow fades together with the image and its state tint.
    sc.w *= color.w * tint.w;
    // The middle of a shadow lies under an opaque panel (a nine-sliced image
    // whose middle is filled): not worth filling. Anything else shows it.
    const bool covers = type == ImageType::Sliced && color.w * tint.w >= 0.995f &&
                        (s.centre == SpriteCentre::Flat || s.centre == SpriteCentre::VerticalGradient);
    // Sliced divides borders by its multiplier, so the inverse of k scales them by k: a spread of
    // 12 gives k 0.5 and a multiplier of 2. The floor on k caps the multiplier at 20.
    Sliced(out, *shadowSprite, sr, PackColor(sc), 1.0f / std::max(k, 0.05f), covers);
  }
  if (preserveAspect && s.size.x > 0 && s.size.y > 0) {
    float aspect = static_cast<float>(s.size.x) / static_cast<float>(s.size.y);
    glm::vec2 size = r.size();
    // A rectangle too wide for the sprite loses width, otherwise it loses height: a square sprite
    // in 200 by 100 is drawn 100 by 100, centred.
    if (size.x / std::max(size.y, 1e-6f) > aspect) {
      size.x = size.y * aspect;
    } else {
      size.y = size.x / aspect;
    }
    glm::vec2 centre = r.center();
    r = {centre - size * 0.5f, centre + size * 0.5f};
  }
  if (!sprite) {
    // A plain fill needs no texture.
    glm::vec2 uv = s.UvAt({0.5f, 0.5f});
    if (type == ImageType::Filled) {
      const float f = fillAmount_;
      if (fillMethod == FillMethod::Horizontal) {
        float w = r.width() * f;
        // Moves the edge opposite the origin: a width of 200 at 0.25 keeps the rightmost 50 for
        // origin 1 and the leftmost 50 for any other value.
        if (fillOrigin == 1) r.min.x = r.max.x - w; else r.max.x = r.min.x + w;
      } else if (fillMethod == FillMethod::Vertical) {
        float h = r.height() * f;
        if (fillOrigin == 1) r.min.y = r.max.y - h; else r.max.y = r.min.y + h;
      } else {
        Radial(out, s, r, c, f, fillOrigin, fillClockwise, OverlayMode::Solid);
        return;
      }
    }
    (void)uv;
    out.SolidQuad(r.min, r.max, c, c);
    return;
  }
  switch (type) {
    case ImageType::Simple:
      out.Quad(r.min, r.max, s.UvAt({0.0f, 0.0f}), s.UvAt({1.0f, 1.0f}), c);
      break;
    case ImageType::Sliced:
      // Without borders the grid would only hold its middle cell, so one quad does the same work.
      if (s.border == glm::vec4(0.0f)) {
        out.Quad(r.min, r.max, s.UvAt({0.0f, 0.0f}), s.UvAt({1.0f, 1.0f}), c);
      } else {
        Sliced(out, s, r, c, pixelsPerUnitMultiplier);
      }
      break;
    case ImageType::Filled: {
      const float f = fillAmount_;
      if (f <= 0.0f) break;
      if (fillMethod == FillMethod::Radial360) {
        Radial(out, s, r, c, f, fillOrigin, fillClockwise);
        break;
      }
      if (s.border != glm::vec4(0.0f)) {
        // A rounded bar keeps its rounded ends: the sliced sprite fills the shorter rectangle.
        UiRect q = r;
        if (fillMethod == FillMethod::Horizontal) {
          if (fillOrigin == 1) q.min.x = r.max.x - r.width() * f; else q.max.x = r.min.x + r.width() * f;
        } else {
          if (fillOrigin == 1) q.min.y = r.max.y - r.height() * f; else q.max.y = r.min.y + r.height() * f;
        }
        // When the filled part is shorter than the two end borders, Sliced shrinks them to fit.
        Sliced(out, s, q, c, pixelsPerUnitMultiplier);
        break;
      }
      // The sprite is cropped by the same share as the rectangle, so filling uncovers the picture
      // instead of squeezing it. At 0.25 from the right, a.x is 0.75 and the quad covers the last
      // quarter.
      glm::vec2 a(0.0f);
      glm::vec2 b(1.0f);
      UiRect q = r;
      if (fillMethod == FillMethod::Horizontal) {
        if (fillOrigin == 1) {
          a.x = 1.0f - f;
          q.min.x = r.max.x - r.width() * f;
        } else {
          b.x = f;
          q.max.x = r.min.x + r.width() * f;
        }
      } else {
        if (fillOrigin == 1) {
          a.y = 1.0f - f;
          q.min.y = r.max.y - r.height() * f;
        } else {
          b.y = f;
          q.max.y = r.min.y + r.height() * f;
        }
      }
      out.Quad(q.min, q.max, s.UvAt(a), s.UvAt(b), c);
      break;
    }
  }
}

}  // namespace marksman::platform
