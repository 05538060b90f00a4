// One RGBA image holding every sprite of the interface (icons, panels, the
// scope, the gun pictures), painted by code and shared by the whole program,
// so the whole canvas draws from a single texture. A sprite is painted when first asked
// for, or, asked for with GetOrAddDeferred, only once something draws from
// the atlas: a run that draws nothing (headless) paints nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/sprite_painter.h"

namespace marksman::platform {

/// What the middle of a nine-sliced sprite holds, found when it is painted:
/// a middle that is one colour, or a plain top-to-bottom blend, is drawn
/// without sampling the atlas (much cheaper to fill on a software renderer).
enum class SpriteCentre : unsigned char { Sampled, Empty, Flat, VerticalGradient };

struct Sprite {
  std::string name;
  glm::ivec2 size{0};  ///< pixels in the atlas
  /// Atlas coordinates of the sprite's bottom-left and top-right corners.
  glm::vec2 uvBottomLeft{0.0f};
  glm::vec2 uvTopRight{0.0f};
  /// Nine-slice borders in sprite pixels (left, bottom, right, top); all 0 for plain sprites.
  glm::vec4 border{0.0f};
  SpriteCentre centre = SpriteCentre::Sampled;
  /// Colours (straight alpha) at the top and the bottom of the middle, for Flat and VerticalGradient.
  glm::vec4 centreTop{1.0f};
  glm::vec4 centreBottom{1.0f};
  /// Atlas coordinates at fractions (0..1 from the bottom left) of the sprite.
  glm::vec2 UvAt(glm::vec2 fraction) const { return uvBottomLeft + (uvTopRight - uvBottomLeft) * fraction; }
};

class SpriteAtlas {
 public:
  /// Pixels across and down. Every sprite the game paints (about 1.35 million
  /// pixels with their padding) fits with room to spare; the GPU keeps one
  /// copy of these 8 MB, with no smaller levels: sprites are painted near the
  /// size they are drawn at and sampled from the full-size image alone.
  static constexpr int kWidth = 2048;
  static constexpr int kHeight = 1024;
  static constexpr int kPadding = 4;  ///< transparent pixels around each sprite (smooth sampling, mip levels)

  /// The program's atlas.
  static SpriteAtlas& Shared();

  SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  /// The sprite `name`; painted by `paint` into a new `width` x `height` region
  /// the first time. When the atlas is full the white sprite is returned, with a log line.
  const Sprite* GetOrAdd(std::string_view name, int width, int height,
                         const std::function<void(SpritePainter&)>& paint, glm::vec4 border = glm::vec4(0.0f),
                         float designWidth = 100.0f);
  /// As GetOrAdd, but only the sprite's place is taken now (its size,
  /// atlas coordinates and borders are final); its pixels, and what its
  /// middle holds (`centre`), come when PaintPending next runs, which the
  /// drawing does before it reads either.
  const Sprite* GetOrAddDeferred(std::string_view name, int width, int height,
                                 std::function<void(SpritePainter&)> paint, glm::vec4 border = glm::vec4(0.0f),
                                 float designWidth = 100.0f);
  /// Paints every deferred sprite still waiting, in the order they were asked for.
  void PaintPending();
  /// Deferred sprites not painted yet.
  std::size_t PendingCount() const { return pending_.size(); }
  const Sprite* Find(std::string_view name) const;
  /// A plain white square: solid colour fills.
  const Sprite* White() const { return white_; }

  /// Premultiplied RGBA8, rows from the top, kWidth x kHeight; deferred sprites
  /// are there once PaintPending has run. After ReleasePixels only the
  /// sprites painted since are (RestorePixels brings back every one).
  std::span<const std::uint8_t> pixels() const { return {Pixels(), kPixelBytes}; }
  /// Bumped whenever pixels change; rows [dirtyTop, dirtyBottom) changed since MarkUploaded.
  std::uint32_t version() const { return version_; }
  int dirtyTop() const { return dirtyTop_; }
  int dirtyBottom() const { return dirtyBottom_; }
  /// The rectangles (x, y from the top, width, height; padding included)
  /// painted since MarkUploaded, one a sprite: what an upload must send, and
  /// nothing between them (after ReleasePixels that is blank here).
  const std::vector<glm::ivec4>& dirtyRects() const { return dirtyRects_; }
  void MarkUploaded() {
    dirtyTop_ = kHeight;
    dirtyBottom_ = 0;
    dirtyRects_.clear();
  }
  /// Lets go of the pixels once the GPU holds them: sprites painted later go
  /// into a fresh, mostly untouched image, and only their rectangle needs
  /// uploading. Every sprite's painting is kept, for RestorePixels.
  void ReleasePixels();
  /// Paints every sprite again into the image if ReleasePixels let any go
  /// (a lost GL context is rebuilt from this); the whole atlas is then dirty.
  void RestorePixels();
  std::size_t SpriteCount() const { return sprites_.size(); }
  /// Rows from the top that sprites have taken so far (padding included), at most kHeight.
  int UsedRows() const { return usedRows_; }

 private:
  static constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };

  bool Allocate(int w, int h, glm::ivec2& at);
  // A new sprite at `at` in the atlas, not yet painted.
  Sprite& Place(std::string_view name, glm::ivec2 at, int width, int height, glm::vec4 border);
  // A place of at least 1x1 for a new sprite, or null (and one log line) when
  // the atlas is full.
  Sprite* Reserve(std::string_view name, int width, int height, glm::vec4 border, glm::ivec2& at);
  void Paint(Sprite& sprite, glm::ivec2 at, const std::function<void(SpritePainter&)>& paint, float designWidth);

  struct Pending {
    Sprite* sprite;
    glm::ivec2 at;
    std::function<void(SpritePainter&)> paint;
    float designWidth;
  };
  // How to paint a sprite again, for every sprite painted.
  std::vector<Pending> painted_;
  // The image holds every painted sprite (false after ReleasePixels).
  bool complete_ = true;

  // The pixels, made when first painted or read.
  std::uint8_t* Pixels() const;

  // Zeroed by calloc, which takes fresh pages from the system for a block
  // this big: the rows no sprite has reached yet cost no memory (most of the
  // atlas, on a run that paints only the game's icons). Not made at all by a
  // run that never paints.
  mutable std::unique_ptr<std::uint8_t[], Free> pixels_;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
  std::vector<Pending> pending_;
  const Sprite* white_ = nullptr;
  // The lowest free row (from the top) under each stretch of columns, left
  // to right, covering the whole width: a sprite rests on it where it fits.
  struct Span {
    int x;
    int y;
    int width;
  };
  std::vector<Span> skyline_{Span{0, 0, kWidth}};
  int usedRows_ = 0;
  std::uint32_t version_ = 1;
  int dirtyTop_ = 0;
  int dirtyBottom_ = kHeight;
  std::vector<glm::ivec4> dirtyRects_{glm::ivec4(0, 0, kWidth, kHeight)};
};

}  // namespace marksman::platform
