#include "platform/render/sprite_atlas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace marksman::platform {

SpriteAtlas& SpriteAtlas::Shared() {
  static SpriteAtlas atlas;
  return atlas;
}

SpriteAtlas::SpriteAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize * 4, 0) {
  white_ = GetOrAdd("White", 8, 8, [](SpritePainter& p) {
    p.RoundedRect({-10.0f, -10.0f}, {110.0f, 110.0f}, 0.0f, glm::vec4(1.0f));
  });
}

bool SpriteAtlas::Allocate(int w, int h, glm::ivec2& at) {
  const int pw = w + 2 * kPadding;
  const int ph = h + 2 * kPadding;
  if (pw > kSize || ph > kSize) return false;
  if (shelfX_ + pw > kSize) {
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + ph > kSize) return false;
  at = {shelfX_ + kPadding, shelfY_ + kPadding};
  shelfX_ += pw;
  shelfH_ = std::max(shelfH_, ph);
  return true;
}

const Sprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second.get();
}

const Sprite* SpriteAtlas::GetOrAdd(std::string_view name, int width, int height,
                                    const std::function<void(SpritePainter&)>& paint, glm::vec4 border,
                                    float designWidth) {
  if (const Sprite* found = Find(name)) return found;
  width = std::max(1, width);
  height = std::max(1, height);
  glm::ivec2 at;
  if (!Allocate(width, height, at)) {
    LogError("sprites: the atlas is full, \"" + std::string(name) + "\" (" + std::to_string(width) + "x" +
             std::to_string(height) + ") is drawn as a plain white square");
    return white_;
  }
  SpritePainter painter(width, height, designWidth);
  if (paint) paint(painter);
  const auto& src = painter.pixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec4& c = src[static_cast<std::size_t>(y * width + x)];
      std::size_t i = (static_cast<std::size_t>(at.y + y) * kSize + static_cast<std::size_t>(at.x + x)) * 4;
      for (int k = 0; k < 4; ++k) {
        pixels_[i + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
      }
    }
  }
  auto sprite = std::make_unique<Sprite>();
  sprite->name = std::string(name);
  sprite->size = {width, height};
  const float inv = 1.0f / static_cast<float>(kSize);
  sprite->uvBottomLeft = {static_cast<float>(at.x) * inv, static_cast<float>(at.y + height) * inv};
  sprite->uvTopRight = {static_cast<float>(at.x + width) * inv, static_cast<float>(at.y) * inv};
  sprite->border = border;
  const Sprite* out = sprite.get();
  sprites_.emplace(std::string(name), std::move(sprite));
  ++version_;
  dirtyTop_ = std::min(dirtyTop_, at.y - kPadding);
  dirtyBottom_ = std::max(dirtyBottom_, at.y + height + kPadding);
  return out;
}

}  // namespace marksman::platform
