#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/mesh.h"

namespace marksman::platform {

Text::Text() { raycastTarget = false; }

TextSettings Text::Settings() const {
  TextSettings s;
  s.fontSize = fontSize;
  s.style = fontStyle;
  s.color = color;
  s.alignment = alignment;
  s.richText = richText;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  s.bestFit = bestFit;
  s.minFontSize = minFontSize;
  return s;
}

namespace {
bool Same(const TextSettings& a, const TextSettings& b) {
  return a.fontSize == b.fontSize && a.style == b.style && a.color == b.color && a.alignment == b.alignment &&
         a.richText == b.richText && a.wrap == b.wrap && a.lineSpacing == b.lineSpacing && a.bestFit == b.bestFit &&
         a.minFontSize == b.minFontSize;
}
}  // namespace

void Text::Refresh(glm::vec2 size) {
  TextSettings s = Settings();
  if (laidOnce_ && laidText_ == text_ && Same(s, laidSettings_) && laidSize_ == size) return;
  laidText_ = text_;  // reuses the capacity it has
  laidSettings_ = s;
  laidSize_ = size;
  laidOnce_ = true;
  LayoutText(text_, s, size, layout_);
}

const TextLayout& Text::Layout() {
  glm::vec2 size(0.0f);
  if (auto* rt = GetComponent<RectTransform>()) size = rt->size();
  Refresh(size);
  return layout_;
}

glm::vec2 Text::PreferredSize() {
  TextSettings s = Settings();
  s.wrap = false;
  s.bestFit = false;
  TextLayout l;
  LayoutText(text_, s, {1e6f, 1e6f}, l);
  return l.extent;
}

void Text::Populate(UiGeometry& out, const UiRect& rect, const glm::vec4& tint) {
  Refresh(rect.size());
  if (layout_.glyphs.empty()) return;
  FontAtlas& font = FontAtlas::Shared();
  // Shadows and outlines fade with the label.
  const float fade = color.w * tint.w;
  // Each pass covers the whole label, so no glyph's outline lies over its neighbour's face.
  auto pass = [&](glm::vec2 offsetEm, const glm::vec4* flat, float widenEm, float softness) {
    const float reach = static_cast<float>(FontAtlas::kPadding) / FontAtlas::kBakeSize;  // em
    const int edge = std::clamp(static_cast<int>(std::lround(FontAtlas::kEdgeValue * (1.0f - widenEm / reach))), 8, 250);
    const auto soft = static_cast<std::uint8_t>(std::clamp(softness, 0.0f, 1.0f) * 90.0f);
    // The field reaches kPadding pixels past the outline; a pass only needs
    // as far as its edge goes out, plus room to smooth it, so the quad is
    // trimmed to that (fewer pixels to fill).
    const float keep = widenEm * FontAtlas::kBakeSize + 3.0f + softness * 4.0f;
    const float trimPx = std::max(0.0f, static_cast<float>(FontAtlas::kPadding) - keep);
    const glm::vec2 trimEm(trimPx / FontAtlas::kBakeSize);
    const glm::vec2 trimUv(trimPx / FontAtlas::kWidth, trimPx / FontAtlas::kHeight);
    for (const PlacedGlyph& g : layout_.glyphs) {
      if (!font.Bake(g.style, g.codepoint)) continue;
      const GlyphInfo& info = font.Glyph(g.style, g.codepoint);
      glm::vec2 origin = rect.min + g.pen + offsetEm * g.size;
      glm::vec4 c = flat ? *flat * glm::vec4(1.0f, 1.0f, 1.0f, fade) : UnpackColor(g.color) * tint;
      // Rows are stored from the top, so the bottom-left corner has the larger v.
      out.Quad(origin + (info.quadMin + trimEm) * g.size, origin + (info.quadMax - trimEm) * g.size,
               info.uvBottomLeft + glm::vec2(trimUv.x, -trimUv.y), info.uvTopRight + glm::vec2(-trimUv.x, trimUv.y),
               PackColor(c), OverlayMode::Text, static_cast<std::uint8_t>(edge), soft);
    }
  };
  if (shadow.enabled) {
    float widen = outline.enabled ? std::clamp(outline.width, 0.0f, 0.14f) : 0.0f;
    pass(shadow.offset, &shadow.color, widen, shadow.softness);
  }
  if (outline.enabled) pass({0.0f, 0.0f}, &outline.color, std::clamp(outline.width, 0.0f, 0.14f), 0.0f);
  pass({0.0f, 0.0f}, nullptr, 0.0f, 0.0f);
}

}  // namespace marksman::platform
