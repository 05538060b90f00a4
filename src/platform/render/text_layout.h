// Lays text out in a rectangle: rich-text tags, line breaks, word wrap,
// alignment and shrinking to fit. Works on metrics only, so it runs headless.
//
// Rich text understands <b>...</b>, <size=+n>, <size=-n> and <size=n> with
// </size>, and <color=#rrggbb> (also #rgb, #rrggbbaa and a few colour
// names) with </color>; <i> is accepted and ignored (there is no italic
// face). Anything else that looks like a tag is shown as written, as is a
// tag that is not closed with '>'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/font.h"

namespace marksman::platform {

enum class TextAlign : std::uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextSettings {
  float fontSize = 36.0f;  ///< em size in reference pixels
  FontStyle style = FontStyle::Regular;
  glm::vec4 color{1.0f};
  TextAlign alignment = TextAlign::UpperLeft;
  bool richText = false;
  /// Break lines at spaces to stay within the width.
  bool wrap = true;
  /// Multiplies the font's line height.
  float lineSpacing = 1.0f;
  /// Shrink (down to minFontSize) until the text fits the rectangle.
  bool bestFit = false;
  float minFontSize = 10.0f;
};

/// A stretch of text with one look.
struct RichRun {
  std::string_view text;  ///< points into the parsed string
  float size = 0.0f;
  glm::vec4 color{1.0f};
  bool bold = false;
};

/// Splits `text` into runs; `out` is cleared first. Sizes never go below 1.
void ParseRichText(std::string_view text, float baseSize, const glm::vec4& baseColor, bool baseBold,
                   std::vector<RichRun>& out);
/// The text a reader sees: tags removed.
std::string StripRichText(std::string_view text);

struct PlacedGlyph {
  char32_t codepoint = 0;
  FontStyle style = FontStyle::Regular;
  /// Pen position on the baseline, from the rectangle's bottom left, y up.
  glm::vec2 pen{0.0f};
  float size = 0.0f;  ///< em size
  std::uint32_t color = 0xFFFFFFFFu;  ///< RGBA8
};

struct TextLine {
  float baseline = 0.0f;  ///< from the rectangle's bottom
  float width = 0.0f;
  float height = 0.0f;
  float maxSize = 0.0f;  ///< largest em size on the line
  std::uint32_t firstGlyph = 0;
  std::uint32_t glyphCount = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  ///< visible characters only (no spaces or breaks)
  std::vector<TextLine> lines;
  glm::vec2 extent{0.0f};           ///< width of the widest line, total height
  float scale = 1.0f;               ///< below 1 when shrunk to fit
  void Clear() {
    glyphs.clear();
    lines.clear();
    extent = glm::vec2(0.0f);
    scale = 1.0f;
  }
};

/// Lays `text` out in a rectangle of `size` (reference pixels); `out` is reused.
void LayoutText(std::string_view text, const TextSettings& settings, glm::vec2 size, TextLayout& out);

/// Decodes one UTF-8 character at `i` and moves past it; bad bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);

}  // namespace marksman::platform
