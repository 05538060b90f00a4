/*
 * Packs painted sprites into one RGBA image and hands out pointers to their records. A request
 * looks the name up, finds room with Allocate, records the sprite through Place, and is then
 * painted at once by GetOrAdd or queued until PaintPending. Paint writes the pixels and notes the
 * changed area in the version and dirty fields. Painters are kept in painted_, so the pixel memory
 * can be dropped by ReleasePixels and rebuilt by RestorePixels at the same places.
 */
#include "platform/render/sprite_atlas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/assert.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

// Divides the colour by alpha again: (0.25, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5). Nearly clear
// pixels have no recoverable colour and would divide by about zero, so they become all zero.
glm::vec4 Straight(const glm::vec4& premultiplied) {
  if (premultiplied.w <= 1e-6f) return glm::vec4(0.0f);
  return {premultiplied.x / premultiplied.w, premultiplied.y / premultiplied.w, premultiplied.z / premultiplied.w,
          premultiplied.w};
}

bool Near(const glm::vec4& a, const glm::vec4& b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec4(tolerance)));
}

// Looks at the middle of a nine-sliced sprite for a plain colour or a plain vertical blend.
void FindCentre(Sprite& sprite, const SpritePainter& painter) {
  // The border holds left, bottom, right and top in x, y, z and w, while the painter's rows count
  // down from the top, hence w for y0 and y for y1. The early returns below leave sprite.centre as
  // it was.
  const int x0 = static_cast<int>(sprite.border.x);
  const int x1 = sprite.size.x - static_cast<int>(sprite.border.z);
  const int y0 = static_cast<int>(sprite.border.w);  // rows from the top
  const int y1 = sprite.size.y - static_cast<int>(sprite.border.y);
  if (x1 <= x0 || y1 <= y0) return;
  // One and a half steps of an 8-bit channel, so rounding noise does not count as detail.
  const float tolerance = 1.5f / 255.0f;
  for (int y = y0; y < y1; ++y) {
    const glm::vec4 first = painter.At(x0, y);
    for (int x = x0 + 1; x < x1; ++x) {
      if (!Near(painter.At(x, y), first, tolerance)) return;  // detail across a row: sample it
    }
  }
  // Each row is now known to be even, so column x0 stands for the whole middle from here on.
  const glm::vec4 top = painter.At(x0, y0);
  const glm::vec4 bottom = painter.At(x0, y1 - 1);
  bool flat = true;
  for (int y = y0; y < y1; ++y) {
    // Runs from 0 on the first row to 1 on the last: in a middle of 11 rows, the sixth has t 0.5.
    // A single row takes 0 to avoid dividing by zero.
    const float t = y1 - 1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - 1 - y0) : 0.0f;
    const glm::vec4 want = top + (bottom - top) * t;
    if (!Near(painter.At(x0, y), want, 2.0f * tolerance)) return;
    flat = flat && Near(painter.At(x0, y), top, tolerance);
  }
  if (top.w <= 0.0f && bottom.w <= 0.0f) {
    sprite.centre = SpriteCentre::Empty;
    return;
  }
  sprite.centre = flat ? SpriteCentre::Flat : SpriteCentre::VerticalGradient;
  sprite.centreTop = Straight(top);
  sprite.centreBottom = Straight(bottom);
}

}  // namespace

SpriteAtlas& SpriteAtlas::Shared() {
  static SpriteAtlas atlas;
  return atlas;
}

SpriteAtlas::SpriteAtlas() {
  // Deferred, so building the atlas allocates no pixel memory. This sprite is what a request gets
  // when the atlas has no room.
  white_ = GetOrAddDeferred("White", 8, 8, [](SpritePainter& p) {
    p.RoundedRect({-10.0f, -10.0f}, {110.0f, 110.0f}, 0.0f, glm::vec4(1.0f));
  });
}

std::uint8_t* SpriteAtlas::Pixels() const {
  // The memory is taken on first use, and again after a release. calloc clears it, so the padding
  // and unused places read as transparent.
  if (!pixels_) {
    pixels_.reset(static_cast<std::uint8_t*>(std::calloc(kPixelBytes, 1)));
    MK_ASSERT(pixels_, "no memory for the sprite atlas");
  }
  return pixels_.get();
}

// Relies on the spans being in order from left to right. On success `at` is the sprite's own
// corner inside its padding; on failure neither `at` nor the skyline changes.
bool SpriteAtlas::Allocate(int w, int h, glm::ivec2& at) {
  const int pw = w + 2 * kPadding;
  const int ph = h + 2 * kPadding;
  if (pw > kWidth || ph > kHeight) return false;
  // The highest place (fewest rows from the top) where the sprite rests on
  // the skyline, leftmost among equals. The sprites come in no order of size,
  // so a shelf as tall as the scope would leave most of its rows empty beside
  // the small icons that share it.
  int bestY = kHeight;
  int bestX = 0;
  std::size_t bestFirst = 0;
  for (std::size_t i = 0; i < skyline_.size(); ++i) {
    const int x = skyline_[i].x;
    if (x + pw > kWidth) break;
    int y = 0;
    // The sprite rests on the lowest-reaching span under it, as any smaller y would overlap a
    // sprite already there.
    for (std::size_t j = i; j < skyline_.size() && skyline_[j].x < x + pw; ++j) y = std::max(y, skyline_[j].y);
    if (y + ph <= kHeight && y < bestY) {
      bestY = y;
      bestX = x;
      bestFirst = i;
    }
  }
  // With no place found, bestY is still kHeight and this test fails the request.
  if (bestY + ph > kHeight) return false;
  // The spans under the sprite give way to one at its bottom edge; a span
  // reaching past its right edge keeps the part beyond.
  const int right = bestX + pw;
  std::size_t last = bestFirst;
  while (last < skyline_.size() && skyline_[last].x < right) ++last;
  // Copied before the erase removes it. With spans of width 100 at x 0 and 200 at x 100, a sprite
  // 150 wide placed at 0 replaces both, and the tail comes back as a span at 150 of width 150.
  const Span tail = skyline_[last - 1];
  skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(bestFirst),
                 skyline_.begin() + static_cast<std::ptrdiff_t>(last));
  std::size_t at0 = bestFirst;
  skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(at0++), Span{bestX, bestY + ph, pw});
  if (tail.x + tail.width > right) {
    skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(at0), Span{right, tail.y, tail.x + tail.width - right});
  }
  // Neighbours at the same height are one span.
  for (std::size_t i = 1; i < skyline_.size();) {
    // The index stays put after a merge, so the widened span is compared with its next neighbour
    // too.
    if (skyline_[i - 1].y == skyline_[i].y) {
      skyline_[i - 1].width += skyline_[i].width;
      skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  usedRows_ = std::max(usedRows_, bestY + ph);
  at = {bestX + kPadding, bestY + kPadding};
  return true;
}

const Sprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second.get();
}

Sprite* SpriteAtlas::Reserve(std::string_view name, int width, int height, glm::vec4 border, glm::ivec2& at) {
  width = std::max(1, width);
  height = std::max(1, height);
  // A sprite that does not fit is not entered under its name, so callers must handle null; both
  // GetOrAdd methods return white_ instead.
  if (!Allocate(width, height, at)) {
    LogError("sprites: the atlas is full, \"" + std::string(name) + "\" (" + std::to_string(width) + "x" +
             std::to_string(height) + ") is drawn as a plain white square");
    return nullptr;
  }
  return &Place(name, at, width, height, border);
}

const Sprite* SpriteAtlas::GetOrAdd(std::string_view name, int width, int height,
                                    const std::function<void(SpritePainter&)>& paint, glm::vec4 border,
                                    float designWidth) {
  // The name alone decides: a second request gets the first sprite, and its size, border and
  // painter are ignored.
  if (const Sprite* found = Find(name)) return found;
  glm::ivec2 at;
  Sprite* sprite = Reserve(name, width, height, border, at);
  if (!sprite) return white_;
  // The painter is kept for RestorePixels, so whatever it captures must stay valid as long as the
  // atlas may repaint.
  painted_.push_back({sprite, at, paint, designWidth});
  Paint(*sprite, at, paint, designWidth);
  return sprite;
}

const Sprite* SpriteAtlas::GetOrAddDeferred(std::string_view name, int width, int height,
                                            std::function<void(SpritePainter&)> paint, glm::vec4 border,
                                            float designWidth) {
  if (const Sprite* found = Find(name)) return found;
  glm::ivec2 at;
  Sprite* sprite = Reserve(name, width, height, border, at);
  if (!sprite) return white_;
  // The returned sprite already has its size and texture coordinates, but its pixels and centre
  // are not filled in until PaintPending.
  pending_.push_back({sprite, at, std::move(paint), designWidth});
  return sprite;
}

void SpriteAtlas::PaintPending() {
  if (pending_.empty()) return;
  // Painting runs no game code, so nothing can ask for a sprite meanwhile;
  // the list is taken first all the same.
  std::vector<Pending> waiting;
  waiting.swap(pending_);
  for (Pending& p : waiting) {
    Paint(*p.sprite, p.at, p.paint, p.designWidth);
    painted_.push_back(std::move(p));
  }
}

void SpriteAtlas::ReleasePixels() {
  if (!pixels_) return;
  pixels_.reset();
  // Nothing is lost when no sprite has been painted yet; otherwise the image counts as incomplete
  // until RestorePixels, even if new sprites are painted meanwhile.
  complete_ = painted_.empty();
}

void SpriteAtlas::RestorePixels() {
  if (complete_) return;
  // Starts from a cleared buffer, dropping anything painted since the release; those sprites are
  // in painted_ as well and come back in the loop.
  pixels_.reset();
  for (const Pending& p : painted_) Paint(*p.sprite, p.at, p.paint, p.designWidth);
  complete_ = true;
  dirtyTop_ = 0;
  dirtyBottom_ = kHeight;
  // Replaces the rectangles the repaints just added with one covering the whole atlas.
  dirtyRects_.assign(1, glm::ivec4(0, 0, kWidth, kHeight));
}

Sprite& SpriteAtlas::Place(std::string_view name, glm::ivec2 at, int width, int height, glm::vec4 border) {
  auto sprite = std::make_unique<Sprite>();
  sprite->name = std::string(name);
  sprite->size = {width, height};
  const glm::vec2 inv(1.0f / static_cast<float>(kWidth), 1.0f / static_cast<float>(kHeight));
  // Rows count from the top, so the sprite's bottom edge has the larger v: uvBottomLeft uses at.y
  // + height and uvTopRight uses at.y.
  sprite->uvBottomLeft = {static_cast<float>(at.x) * inv.x, static_cast<float>(at.y + height) * inv.y};
  sprite->uvTopRight = {static_cast<float>(at.x + width) * inv.x, static_cast<float>(at.y) * inv.y};
  sprite->border = border;
  Sprite& out = *sprite;
  // The map owns the sprite through a pointer, so references and pointers handed out stay valid as
  // more sprites are added.
  sprites_.emplace(std::string(name), std::move(sprite));
  return out;
}

void SpriteAtlas::Paint(Sprite& sprite, glm::ivec2 at, const std::function<void(SpritePainter&)>& paint,
                        float designWidth) {
  const int width = sprite.size.x;
  const int height = sprite.size.y;
  SpritePainter painter(width, height, designWidth);
  // Calling an empty std::function would throw, so a sprite without a painter keeps the fresh
  // painter's pixels.
  if (paint) paint(painter);
  const auto& src = painter.pixels();
  std::uint8_t* pixels = Pixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec4& c = src[static_cast<std::size_t>(y * width + x)];
      std::size_t i = (static_cast<std::size_t>(at.y + y) * kWidth + static_cast<std::size_t>(at.x + x)) * 4;
      for (int k = 0; k < 4; ++k) {
        // Rounds half up, as lround does for these non-negative values, without its call.
        pixels[i + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
      }
    }
  }
  // Reads the painter's float pixels, which are gone after this call, so the centre must be found
  // here.
  if (sprite.border != glm::vec4(0.0f)) FindCentre(sprite, painter);
  ++version_;
  // The padding is included, matching the area Allocate set aside; since `at` lies inside that
  // padding, the top cannot go below 0.
  dirtyTop_ = std::min(dirtyTop_, at.y - kPadding);
  dirtyBottom_ = std::max(dirtyBottom_, at.y + height + kPadding);
  dirtyRects_.emplace_back(at.x - kPadding, at.y - kPadding, width + 2 * kPadding, height + 2 * kPadding);
}

}  // namespace marksman::platform
