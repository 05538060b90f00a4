// The interface font, DejaVu Sans in two weights, rasterised with
// stb_truetype into one distance-field atlas shared by the whole program.
// A distance field stays sharp at every size, so one bitmap per glyph serves
// the small labels and the big titles alike.
//
// Metrics are read at once and cost nothing to ask for; a glyph's bitmap is
// made the first time it is drawn (Bake), so headless runs lay text out
// without rasterising anything. Sizes are in "em" units: a font size of 40
// makes the em square 40 units tall.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

enum class FontStyle : std::uint8_t { Regular = 0, Bold = 1 };

struct GlyphInfo {
  /// Pen advance per em unit of font size (multiply by the font size).
  float advance = 0.0f;
  bool baked = false;
  bool hasBitmap = false;
  /// Quad of the bitmap relative to the pen on the baseline, per em, y up.
  glm::vec2 quadMin{0.0f};
  glm::vec2 quadMax{0.0f};
  glm::vec2 uvBottomLeft{0.0f};
  glm::vec2 uvTopRight{0.0f};
  int glyphIndex = 0;
};

class FontAtlas {
 public:
  /// Pixels across and down: both weights of every Latin-1 character take
  /// about 370 rows (the printable ASCII the game's texts use, about 210).
  static constexpr int kWidth = 2048;
  static constexpr int kHeight = 512;
  /// Pixels per em of the baked bitmaps.
  static constexpr float kBakeSize = 40.0f;
  /// Distance-field reach in pixels around each glyph.
  static constexpr int kPadding = 6;
  /// Distance-field value on a glyph's outline.
  static constexpr int kEdgeValue = 128;

  /// The program's atlas, loading the fonts on first use.
  static FontAtlas& Shared();

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  /// False (and a log line once) when the font file could not be read; text
  /// is then laid out with rough metrics and not drawn.
  bool Loaded(FontStyle style) const { return faces_[Index(style)].loaded; }

  /// Metrics of a character; one the font lacks shows as '?'.
  const GlyphInfo& Glyph(FontStyle style, char32_t codepoint);
  /// Makes the glyph's bitmap if not done yet; false when it has none (a space) or the atlas is full.
  bool Bake(FontStyle style, char32_t codepoint);
  /// Kerning between two characters, per em.
  float Kerning(FontStyle style, char32_t left, char32_t right) const;
  /// Per em: ascent above the baseline (positive), descent below it (negative), gap between lines.
  float Ascent(FontStyle style) const { return faces_[Index(style)].ascent; }
  float Descent(FontStyle style) const { return faces_[Index(style)].descent; }
  float LineGap(FontStyle style) const { return faces_[Index(style)].lineGap; }

  /// One byte a pixel (the distance field), rows from the top, kWidth x kHeight.
  std::span<const std::uint8_t> pixels() const { return {pixels_.get(), kPixelBytes}; }
  /// Rows from the top that glyphs have taken so far.
  int UsedRows() const { return shelfY_ + shelfH_; }
  std::uint32_t version() const { return version_; }
  int dirtyTop() const { return dirtyTop_; }
  int dirtyBottom() const { return dirtyBottom_; }
  void MarkUploaded() {
    dirtyTop_ = kHeight;
    dirtyBottom_ = 0;
  }

 private:
  struct Face;
  static int Index(FontStyle s) { return static_cast<int>(s); }
  void Load(Face& face, const std::string& fileName);
  GlyphInfo& Lookup(Face& face, char32_t codepoint);

  struct Face {
    bool loaded = false;
    std::vector<unsigned char> data;
    void* info = nullptr;  // stbtt_fontinfo
    float emScale = 0.0f;  // font units to em
    float ascent = 0.93f;
    float descent = -0.24f;
    float lineGap = 0.0f;
    GlyphInfo latin[256];
    bool latinDone[256] = {};
    std::unordered_map<char32_t, GlyphInfo> others;
  };
  Face faces_[2];
  static constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kHeight;
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  // Zeroed by calloc, so the rows no glyph has reached cost no memory.
  std::unique_ptr<std::uint8_t[], Free> pixels_;
  int shelfX_ = 1;
  int shelfY_ = 1;
  int shelfH_ = 0;
  bool fullLogged_ = false;
  std::uint32_t version_ = 1;
  int dirtyTop_ = 0;
  int dirtyBottom_ = kHeight;
};

/// Where the font files are looked for, first hit wins (the paths unit decides).
std::vector<std::filesystem::path> FontSearchPaths();

}  // namespace marksman::platform
