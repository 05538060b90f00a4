// RGBA8 images that the game makes by code, for materials; and a few
// generators for the looks the environments and props need (wood, bricks,
// grass, checks, noise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class Texture {
 public:
  Texture(int width, int height);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();

  std::string name;
  int width() const { return width_; }
  int height() const { return height_; }
  /// Rows from the top, 4 bytes a pixel (r, g, b, a), straight (not premultiplied) alpha.
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void SetPixel(int x, int y, const glm::vec4& rgba);
  glm::vec4 GetPixel(int x, int y) const;
  /// Call after changing pixels: the GPU copy is refreshed before the next draw.
  void MarkChanged() { ++version_; }
  std::uint32_t version() const { return version_; }

  /// Wrap (true) or clamp at the edges.
  bool repeat = true;
  /// Smooth (true) or nearest-pixel sampling.
  bool smooth = true;

  struct Gpu {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint64_t context = 0;
  };
  mutable Gpu gpu;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  std::uint32_t version_ = 1;
};

/// Two-colour checks, `cells` per side.
std::shared_ptr<Texture> MakeCheckerTexture(int size, int cells, const glm::vec4& a, const glm::vec4& b);
/// Soft value noise around `base` (brightness varies by +-`amount`), tileable.
std::shared_ptr<Texture> MakeNoiseTexture(int size, const glm::vec4& base, float amount, std::uint32_t seed = 1);
/// Horizontal planks with grain and dark seams.
std::shared_ptr<Texture> MakeWoodTexture(int size, const glm::vec4& base, int planks = 4, std::uint32_t seed = 1);
/// Bricks in running bond with light mortar.
std::shared_ptr<Texture> MakeBrickTexture(int size, const glm::vec4& brick, const glm::vec4& mortar);
/// Grass: fine flecks of darker and lighter green over `base`.
std::shared_ptr<Texture> MakeGrassTexture(int size, const glm::vec4& base, std::uint32_t seed = 1);

}  // namespace marksman::platform
