/*
 * Turns a string into positioned glyphs in three stages: tags are split into runs of one look,
 * runs are decoded and broken into lines, and lines are aligned in the box. LayoutText drives
 * this, calling ParseRichText once (or making a single run for plain text) and then LayoutOnce,
 * again at smaller scales when best fit is on. Runs are views into the caller's string, so that
 * string must outlive them. The working vectors are thread-local and keep their storage between
 * calls, so threads don't share them and repeated layouts allocate less.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/render/mesh.h"

namespace marksman::platform {

// The caller must pass i < s.size(). Each path moves i forward by at least one byte, so decoding
// loops end even on broken input. For E2 82 AC the lead byte gives 2, then (2 << 6) | 0x02 = 0x82,
// then (0x82 << 6) | 0x2C = 0x20AC, the euro sign.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut short by the end of the string gives one U+FFFD and uses up the rest, which
  // keeps the reads below in bounds.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Stops at the byte that broke the sequence instead of skipping it, so a plain letter there
      // is still decoded by the next call.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

namespace {

constexpr int kMaxTagDepth = 16;
constexpr std::size_t kMaxTagLength = 40;

// Accepts a value with or without double quotes. Names must match in lower case, hex digits may be
// either case, and `out` is left alone when the value is refused.
bool ParseHexColor(std::string_view v, glm::vec4& out) {
  if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
  static const struct {
    const char* name;
    glm::vec4 color;
  } kNamed[] = {{"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},       {"red", {1, 0, 0, 1}},
                {"green", {0, 0.5f, 0, 1}},    {"blue", {0, 0, 1, 1}},        {"yellow", {1, 0.92f, 0.016f, 1}},
                {"orange", {1, 0.65f, 0, 1}},  {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
                {"cyan", {0, 1, 1, 1}},        {"magenta", {1, 0, 1, 1}}};
  for (const auto& n : kNamed) {
    if (v == n.name) {
      out = n.color;
      return true;
    }
  }
  if (v.empty() || v.front() != '#') return false;
  v.remove_prefix(1);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Checks every digit first, so the conversions below can't meet the -1 that marks a bad one.
  for (char c : v) {
    if (hex(c) < 0) return false;
  }
  if (v.size() == 3) {
    // A single digit is spread over the full range: #f80 gives 15/15, 8/15 and 0.
    out = {hex(v[0]) / 15.0f, hex(v[1]) / 15.0f, hex(v[2]) / 15.0f, 1.0f};
    return true;
  }
  if (v.size() != 6 && v.size() != 8) return false;
  // Alpha starts at 1 and stays there for six digits; eight digits overwrite it.
  float comps[4] = {1, 1, 1, 1};
  for (std::size_t k = 0; k < v.size() / 2; ++k) comps[k] = static_cast<float>(hex(v[2 * k]) * 16 + hex(v[2 * k + 1])) / 255.0f;
  out = {comps[0], comps[1], comps[2], comps[3]};
  return true;
}

enum class TagKind { None, Bold, EndBold, Italic, EndItalic, Size, EndSize, Color, EndColor };

struct Tag {
  TagKind kind = TagKind::None;
  float size = 0.0f;
  bool relative = false;
  glm::vec4 color{1.0f};
};

// The tag starting at text[i] == '<', or None; `length` is set to its length.
Tag ReadTag(std::string_view text, std::size_t i, std::size_t& length) {
  Tag tag;
  std::size_t close = text.find('>', i + 1);
  // The limit keeps a stray '<' from pairing with a '>' far along in the text.
  if (close == std::string_view::npos || close - i > kMaxTagLength) return tag;
  std::string_view body = text.substr(i + 1, close - i - 1);
  // Set even if the body turns out not to be a known tag, so the caller must look at `kind` before
  // using it.
  length = close - i + 1;
  if (body == "b") tag.kind = TagKind::Bold;
  else if (body == "/b") tag.kind = TagKind::EndBold;
  else if (body == "i") tag.kind = TagKind::Italic;
  else if (body == "/i") tag.kind = TagKind::EndItalic;
  else if (body == "/size") tag.kind = TagKind::EndSize;
  else if (body == "/color") tag.kind = TagKind::EndColor;
  else if (body.substr(0, 5) == "size=") {
    std::string_view v = body.substr(5);
    if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
    bool plus = !v.empty() && v.front() == '+';
    bool minus = !v.empty() && v.front() == '-';
    // The sign is taken off by hand because from_chars doesn't accept a leading '+', and because a
    // sign is what makes the size relative.
    std::string_view digits = (plus || minus) ? v.substr(1) : v;
    float value = 0.0f;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole value: "12px" is refused and the tag is then shown as text.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return tag;
    tag.kind = TagKind::Size;
    tag.relative = plus || minus;
    tag.size = minus ? -value : value;
  } else if (body.substr(0, 6) == "color=") {
    if (!ParseHexColor(body.substr(6), tag.color)) return tag;
    tag.kind = TagKind::Color;
  }
  return tag;
}

}  // namespace

// Scans for '<' and ends the current run at each recognised tag. Size and colour have separate
// stacks, so their tags may overlap without nesting properly; bold only needs a counter.
void ParseRichText(std::string_view text, float baseSize, const glm::vec4& baseColor, bool baseBold,
                   std::vector<RichRun>& out) {
  out.clear();
  float sizes[kMaxTagDepth];
  glm::vec4 colors[kMaxTagDepth];
  int sizeDepth = 0;
  int colorDepth = 0;
  int boldDepth = 0;
  float size = baseSize;
  glm::vec4 color = baseColor;
  std::size_t runStart = 0;
  auto flush = [&](std::size_t end) {
    // Empty stretches, as between two adjacent tags, make no run. The floor of 1 applies to the
    // emitted run alone, so later relative sizes still build on the unfloored value.
    if (end > runStart) out.push_back({text.substr(runStart, end - runStart), std::max(size, 1.0f), color,
                                       baseBold || boldDepth > 0});
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    std::size_t length = 0;
    Tag tag = ReadTag(text, i, length);
    if (tag.kind == TagKind::None) {
      // The '<' stays part of the current run and is shown as written.
      ++i;
      continue;
    }
    // Must come before the switch, so that the text ahead of the tag keeps the old look.
    flush(i);
    switch (tag.kind) {
      case TagKind::Bold: ++boldDepth; break;
      // A stray closing tag is ignored; going below zero would cancel a later <b>.
      case TagKind::EndBold: boldDepth = std::max(0, boldDepth - 1); break;
      case TagKind::Size:
        // Saves the size in force so the closing tag can return to it: from 36, <size=+4> gives
        // 40, a nested <size=10> gives 10, and the two closing tags restore 40 and then 36. The
        // depth check keeps the write inside the array.
        if (sizeDepth < kMaxTagDepth) sizes[sizeDepth++] = size;
        size = tag.relative ? size + tag.size : tag.size;
        break;
      case TagKind::EndSize:
        if (sizeDepth > 0) size = sizes[--sizeDepth];
        break;
      case TagKind::Color:
        if (colorDepth < kMaxTagDepth) colors[colorDepth++] = color;
        color = tag.color;
        break;
      case TagKind::EndColor:
        if (colorDepth > 0) color = colors[--colorDepth];
        break;
      // Italic tags end here: they split the run and vanish from the text, but change nothing.
      default: break;
    }
    i += length;
    runStart = i;
  }
  flush(text.size());
}

std::string StripRichText(std::string_view text) {
  std::vector<RichRun> runs;
  // Only the text of the runs is used, so the size and colour passed are arbitrary.
  ParseRichText(text, 1.0f, glm::vec4(1.0f), false, runs);
  std::string out;
  for (const RichRun& r : runs) out += r.text;
  return out;
}

namespace {

struct LaidChar {
  char32_t cp;
  FontStyle style;
  float size;
  std::uint32_t color;
  float x;        // pen x within the line
  float advance;
};

// Does one complete layout at a fixed scale, replacing the glyphs and lines in `out`. Positions
// are first measured from the start of each line, since alignment needs the finished line widths
// and the total height.
void LayoutOnce(const std::vector<RichRun>& runs, const TextSettings& s, glm::vec2 box, float scale,
                TextLayout& out) {
  static thread_local std::vector<LaidChar> chars;
  static thread_local std::vector<std::uint32_t> lineStarts;  // index into chars, per line; plus end
  FontAtlas& font = FontAtlas::Shared();
  out.glyphs.clear();
  out.lines.clear();
  chars.clear();
  lineStarts.clear();

  // Pass 1: characters with advances; lines broken at '\n' and, with wrap, at spaces.
  lineStarts.push_back(0);
  float x = 0.0f;
  std::size_t lastSpace = SIZE_MAX;  // index in chars of the last space on this line
  char32_t prev = 0;
  FontStyle prevStyle = FontStyle::Regular;
  for (const RichRun& run : runs) {
    const FontStyle style = run.bold ? FontStyle::Bold : s.style;
    const float size = run.size * scale;
    const std::uint32_t color = PackColor(run.color);
    std::size_t i = 0;
    while (i < run.text.size()) {
      char32_t cp = DecodeUtf8(run.text, i);
      // Dropping '\r' makes "\r\n" a single break.
      if (cp == '\r') continue;
      if (cp == '\n') {
        // The break is kept as a character of zero width, so a blank line still takes its height
        // from the style and size at that point.
        chars.push_back({cp, style, size, color, x, 0.0f});
        lineStarts.push_back(static_cast<std::uint32_t>(chars.size()));
        x = 0.0f;
        lastSpace = SIZE_MAX;
        prev = 0;
        continue;
      }
      if (cp == '\t') cp = ' ';
      const GlyphInfo& g = font.Glyph(style, cp);
      // Pairs are kerned only within one style; `prev` is 0 at the start and after a '\n', so
      // nothing is kerned across those.
      float kern = (prev && prevStyle == style) ? font.Kerning(style, prev, cp) * size : 0.0f;
      x += kern;
      float adv = g.advance * size;
      const bool lineEmpty = chars.size() == lineStarts.back();
      // A space doesn't cause a break, so it may hang past the edge. The small tolerance keeps
      // rounding from breaking a line that fits exactly, and a line takes at least one character
      // however narrow the box is, so no empty lines pile up.
      if (s.wrap && cp != ' ' && x + adv > box.x + 0.01f && !lineEmpty) {
        if (lastSpace != SIZE_MAX) {
          // Break after the last space: the word moves down whole.
          std::size_t from = lastSpace + 1;
          lineStarts.push_back(static_cast<std::uint32_t>(from));
          // With advances of 20 and a width of 100, the second b of "aaa bbb" would end at 120.
          // The first b, at 80, moves to 0 and the second follows at 20. If the space was the last
          // character, there is nothing to move and x itself returns to 0.
          float shift = from < chars.size() ? chars[from].x : x;
          for (std::size_t k = from; k < chars.size(); ++k) chars[k].x -= shift;
          x -= shift;
        } else {
          // A word longer than the line has no space to break at, so it is split before this
          // character.
          lineStarts.push_back(static_cast<std::uint32_t>(chars.size()));
          x = 0.0f;
        }
        // The remembered index belongs to the line just closed; keeping it would break that line
        // again.
        lastSpace = SIZE_MAX;
      }
      if (cp == ' ') lastSpace = chars.size();
      chars.push_back({cp, style, size, color, x, adv});
      x += adv;
      prev = cp;
      prevStyle = style;
    }
  }
  // The closing entry lets the loops below read line l as lineStarts[l] up to lineStarts[l + 1].
  lineStarts.push_back(static_cast<std::uint32_t>(chars.size()));

  // Pass 2: line metrics.
  const float baseSize = s.fontSize * scale;
  float total = 0.0f;
  float widest = 0.0f;
  for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
    TextLine line;
    float ascent = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    for (std::uint32_t k = lineStarts[l]; k < lineStarts[l + 1]; ++k) {
      const LaidChar& c = chars[k];
      ascent = std::max(ascent, font.Ascent(c.style) * c.size);
      height = std::max(height, (font.Ascent(c.style) - font.Descent(c.style) + font.LineGap(c.style)) * c.size);
      line.maxSize = std::max(line.maxSize, c.size);
      // Spaces are left out, so trailing ones don't push centred or right-aligned text to the
      // left.
      if (c.cp != ' ' && c.cp != '\n') width = std::max(width, c.x + c.advance);
    }
    // This is the case for empty text and for the line after a final '\n', which hold no
    // characters to measure.
    if (height == 0.0f) {
      // An empty line keeps the height of the text's base size.
      ascent = font.Ascent(s.style) * baseSize;
      height = (font.Ascent(s.style) - font.Descent(s.style) + font.LineGap(s.style)) * baseSize;
      line.maxSize = baseSize;
    }
    height *= s.lineSpacing;
    line.width = width;
    line.height = height;
    line.baseline = -(total + ascent);  // from the top of the block for now
    total += height;
    widest = std::max(widest, width);
    out.lines.push_back(line);
  }
  out.extent = {widest, total};

  // Pass 3: alignment and glyph placement.
  const int a = static_cast<int>(s.alignment);
  // Relies on TextAlign listing its values row by row, three to a row: MiddleRight is 5, so column
  // 5 % 3 = 2 and row 5 / 3 = 1.
  const int column = a % 3;  // 0 left, 1 centre, 2 right
  const int row = a / 3;     // 0 upper, 1 middle, 2 lower
  // Height of the block's top edge above the box's bottom. With a box of 100 and text of 40, upper
  // gives 100, middle 70 (30 free on each side) and lower 40.
  float top = box.y;
  if (row == 1) top = (box.y + total) * 0.5f;
  if (row == 2) top = total;
  for (std::size_t l = 0; l < out.lines.size(); ++l) {
    TextLine& line = out.lines[l];
    line.baseline += top;
    float offset = 0.0f;
    if (column == 1) offset = (box.x - line.width) * 0.5f;
    if (column == 2) offset = box.x - line.width;
    line.firstGlyph = static_cast<std::uint32_t>(out.glyphs.size());
    for (std::uint32_t k = lineStarts[l]; k < lineStarts[l + 1]; ++k) {
      const LaidChar& c = chars[k];
      // Spaces need no glyph, because their advance is already part of the x of what follows.
      if (c.cp == ' ' || c.cp == '\n') continue;
      out.glyphs.push_back({c.cp, c.style, {offset + c.x, line.baseline}, c.size, c.color});
    }
    line.glyphCount = static_cast<std::uint32_t>(out.glyphs.size()) - line.firstGlyph;
  }
  out.scale = scale;
}

}  // namespace

void LayoutText(std::string_view text, const TextSettings& s, glm::vec2 size, TextLayout& out) {
  static thread_local std::vector<RichRun> runs;
  out.Clear();
  const float fontSize = std::max(s.fontSize, 1.0f);
  if (s.richText) {
    ParseRichText(text, fontSize, s.color, s.style == FontStyle::Bold, runs);
  } else {
    runs.clear();
    if (!text.empty()) runs.push_back({text, fontSize, s.color, s.style == FontStyle::Bold});
  }
  TextSettings settings = s;
  // LayoutOnce sizes empty lines from the settings, so they must carry the same floored size as
  // the runs.
  settings.fontSize = fontSize;
  LayoutOnce(runs, settings, size, 1.0f, out);
  auto fits = [&](const TextLayout& l) { return l.extent.y <= size.y + 0.5f && l.extent.x <= size.x + 0.5f; };
  if (!s.bestFit || fits(out)) return;
  // Shrink: the largest scale that fits, to within a few percent.
  float lo = std::clamp(s.minFontSize / fontSize, 0.05f, 1.0f);
  float hi = 1.0f;
  LayoutOnce(runs, settings, size, lo, out);
  if (!fits(out)) return;  // even the smallest size overflows: keep it
  // Throughout the search lo fits and hi doesn't. Line breaks move as the scale changes, so each
  // trial is a full layout. Seven halvings narrow a range of 0.25 to 1 to about 0.006.
  for (int k = 0; k < 7; ++k) {
    float mid = (lo + hi) * 0.5f;
    LayoutOnce(runs, settings, size, mid, out);
    if (fits(out)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // The last trial may have been one that didn't fit, so `out` is laid out again at the best scale
  // found.
  LayoutOnce(runs, settings, size, lo, out);
}

}  // namespace marksman::platform
