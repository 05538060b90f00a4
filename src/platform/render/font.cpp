/*
 * Loads two font faces, answers metric queries and packs glyph bitmaps into one shared pixel
 * buffer. Lookup fills a character's metrics once and caches them; Bake builds on that entry,
 * rasterises the outline as a distance field and places it on the current shelf, a row of glyphs
 * filled from left to right. Every new bitmap widens the dirty row range and raises the version,
 * from which a user of the pixels can tell what to copy again. Without a font file, layout still
 * works on rough metrics and Bake returns false.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <fstream>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/paths.h"

namespace marksman::platform {

std::vector<std::filesystem::path> FontSearchPaths() { return FontDirs(); }

FontAtlas& FontAtlas::Shared() {
  static FontAtlas atlas;
  return atlas;
}

FontAtlas::FontAtlas() : pixels_(static_cast<std::uint8_t*>(std::calloc(kPixelBytes, 1))) {
  MK_ASSERT(pixels_, "no memory for the glyph atlas");
  // The slots must match the FontStyle values, which index faces_ directly.
  Load(faces_[0], "DejaVuSans.ttf");
  Load(faces_[1], "DejaVuSans-Bold.ttf");
}

FontAtlas::~FontAtlas() {
  // The header holds the info as void*, so it needs its real type back to be deleted; for a face
  // that never loaded it is null, which delete accepts.
  for (Face& f : faces_) delete static_cast<stbtt_fontinfo*>(f.info);
}

void FontAtlas::Load(Face& face, const std::string& fileName) {
  std::error_code ec;
  for (const auto& dir : FontSearchPaths()) {
    std::filesystem::path file = dir / fileName;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // Read at its size: stb_truetype reads the glyphs' outlines from these
    // bytes for as long as the program runs.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::vector<unsigned char> data;
    // Empty files and those of 1 GiB or more leave data empty and are refused below like a broken
    // font, and the search goes on to the next directory.
    if (!ec && size > 0 && size < (std::uintmax_t{1} << 30)) {
      data.resize(static_cast<std::size_t>(size));
      std::ifstream in(file, std::ios::binary);
      if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) data.clear();
    }
    auto* info = new stbtt_fontinfo;
    if (data.empty() || !stbtt_InitFont(info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
      delete info;
      LogError("font: " + file.string() + " is not a font file stb_truetype can read; trying further");
      continue;
    }
    face.data = std::move(data);
    // stbtt keeps pointers into the data; the vector was moved, so read the offsets again.
    stbtt_InitFont(info, face.data.data(), stbtt_GetFontOffsetForIndex(face.data.data(), 0));
    face.info = info;
    // Font units to em: in a font with 2048 units per em, 1024 units become 0.5.
    face.emScale = stbtt_ScaleForMappingEmToPixels(info, 1.0f);
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    face.ascent = static_cast<float>(ascent) * face.emScale;
    face.descent = static_cast<float>(descent) * face.emScale;
    face.lineGap = static_cast<float>(gap) * face.emScale;
    face.loaded = true;
    return;
  }
  LogError("font: " + fileName +
           " not found (install fonts-dejavu-core, or set MARKSMAN_FONT_DIR); text is laid out but not drawn");
}

GlyphInfo& FontAtlas::Lookup(Face& face, char32_t cp) {
  GlyphInfo* g = nullptr;
  if (cp < 256) {
    g = &face.latin[cp];
    if (face.latinDone[cp]) return *g;
    // Marked before the entry is filled; every path below leaves it with usable metrics.
    face.latinDone[cp] = true;
  } else {
    auto it = face.others.find(cp);
    if (it != face.others.end()) return it->second;
    // References into an unordered_map survive later insertions, so entries handed out earlier
    // stay valid.
    g = &face.others[cp];
  }
  if (!face.loaded) {
    // Rough metrics keep layouts sensible without the font.
    g->advance = cp == ' ' ? 0.32f : 0.6f;
    return *g;
  }
  auto* info = static_cast<stbtt_fontinfo*>(face.info);
  int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
  // Excluding '?' itself ends the recursion in a font that lacks it too. Control characters are
  // not replaced: they keep index 0, which Bake refuses to draw.
  if (index == 0 && cp != '?' && cp >= 32) {
    // The font lacks it: show a question mark, as most text systems do.
    *g = Lookup(face, '?');
    return *g;
  }
  g->glyphIndex = index;
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
  g->advance = static_cast<float>(advance) * face.emScale;
  return *g;
}

const GlyphInfo& FontAtlas::Glyph(FontStyle style, char32_t cp) { return Lookup(faces_[Index(style)], cp); }

float FontAtlas::Kerning(FontStyle style, char32_t left, char32_t right) const {
  const Face& face = faces_[Index(style)];
  if (!face.loaded) return 0.0f;
  auto* info = static_cast<stbtt_fontinfo*>(face.info);
  return static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(left), static_cast<int>(right))) *
         face.emScale;
}

bool FontAtlas::Bake(FontStyle style, char32_t cp) {
  Face& face = faces_[Index(style)];
  GlyphInfo& g = Lookup(face, cp);
  if (g.baked) return g.hasBitmap;
  // Set before any attempt, so a glyph that fails, even because the atlas was full, is not tried
  // again.
  g.baked = true;
  if (!face.loaded || g.glyphIndex == 0) return false;
  auto* info = static_cast<stbtt_fontinfo*>(face.info);
  const float scale = face.emScale * kBakeSize;
  int w = 0;
  int h = 0;
  int xoff = 0;
  int yoff = 0;
  // The field changes by 128 / 6, about 21.3, per pixel: 128 on the outline, down to 0 six pixels
  // outside it, which is just the padding.
  unsigned char* sdf = stbtt_GetGlyphSDF(info, scale, g.glyphIndex, kPadding, kEdgeValue,
                                         static_cast<float>(kEdgeValue) / kPadding, &w, &h, &xoff, &yoff);
  if (!sdf) return false;  // no outline: a space
  // No room left on this shelf: at x 2030 a glyph 30 wide would need 2061 of 2048 pixels. The next
  // shelf starts one blank row below the tallest glyph of this one.
  if (shelfX_ + w + 1 > kWidth) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  // The second test catches a glyph wider than a whole shelf, which a new one would not help.
  if (shelfY_ + h + 1 > kHeight || w + 2 > kWidth) {
    stbtt_FreeSDF(sdf, nullptr);
    if (!fullLogged_) LogError("font: the glyph atlas is full; further characters are not drawn");
    fullLogged_ = true;
    return false;
  }
  for (int y = 0; y < h; ++y) {
    std::copy_n(sdf + static_cast<std::ptrdiff_t>(y) * w, w,
                pixels_.get() + static_cast<std::ptrdiff_t>(shelfY_ + y) * kWidth + shelfX_);
  }
  stbtt_FreeSDF(sdf, nullptr);
  // The bitmap's top-left sits at (xoff, yoff) from the pen, y down.
  g.quadMin = glm::vec2(static_cast<float>(xoff), -static_cast<float>(yoff + h)) / kBakeSize;
  // Offsets count down and the quad counts up, hence the minus sign: with yoff -30 and h 36 the
  // quad runs from -6 / 40 = -0.15 to 30 / 40 = 0.75 em.
  g.quadMax = glm::vec2(static_cast<float>(xoff + w), -static_cast<float>(yoff)) / kBakeSize;
  // Rows are stored from the top, so the bottom of the glyph has the larger v.
  g.uvBottomLeft = {static_cast<float>(shelfX_) / kWidth, static_cast<float>(shelfY_ + h) / kHeight};
  g.uvTopRight = {static_cast<float>(shelfX_ + w) / kWidth, static_cast<float>(shelfY_) / kHeight};
  g.hasBitmap = true;
  // Rows from dirtyTop_ up to but not including dirtyBottom_ await upload. The range starts as the
  // whole atlas; MarkUploaded turns it inside out so that min and max start afresh here.
  dirtyTop_ = std::min(dirtyTop_, shelfY_);
  dirtyBottom_ = std::max(dirtyBottom_, shelfY_ + h);
  // Leaves one blank column before the next glyph.
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  ++version_;
  return true;
}

}  // namespace marksman::platform
