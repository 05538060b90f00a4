// RGBA8 images that the game makes by code, for materials; and a few
// generators for the looks the environments and props need (wood, bricks,
// grass, checks, noise). The generators' images are painted the first time
// their pixels are read or written (the drawing reads them when it uploads
// them), so a run that draws nothing never paints them; and once the GPU
// holds one, the drawing lets go of its pixels, which are painted again if
// they are ever asked for (a lost GL context).
#pragma once

#include <cstdint>
#include <functional>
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
  /// A `width` x `height` texture whose pixels `fill` paints the first time
  /// anything reads or writes them.
  static std::shared_ptr<Texture> Deferred(int width, int height, std::string name, std::function<void(Texture&)> fill);

  std::string name;
  int width() const { return width_; }
  int height() const { return height_; }
  /// Rows from the top, 4 bytes a pixel (r, g, b, a), straight (not premultiplied) alpha.
  /// Writing through this keeps the texture's pixels for good (see ReleasePixels).
  std::vector<std::uint8_t>& pixels() {
    if (!painted_) Fill();
    if (!filling_) edited_ = true;
    return pixels_;
  }
  const std::vector<std::uint8_t>& pixels() const {
    if (!painted_) Fill();
    return pixels_;
  }
  /// The pixels are there (always, for a texture not made by Deferred).
  bool IsPainted() const { return painted_; }
  /// Frees the pixels of a texture made by Deferred and not changed since it
  /// was painted: they can be painted again, the same, when next asked for.
  /// Others keep theirs (they are the only copy). The GPU copy is untouched.
  void ReleasePixels() const;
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
    /// The image's mean colour (r, g, b, 0..1), worked out at upload: what
    /// the ground's texture fades to with distance.
    glm::vec3 mean{1.0f};
  };
  mutable Gpu gpu;

 private:
  void Fill() const;

  int width_;
  int height_;
  // Painted by fill_ on first use when the texture is deferred, and again
  // after ReleasePixels; kept as long as the texture is.
  mutable std::vector<std::uint8_t> pixels_;
  std::function<void(Texture&)> fill_;
  mutable bool painted_ = true;
  mutable bool filling_ = false;
  // Written outside the painting: the pixels are no longer what fill_ paints.
  bool edited_ = false;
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

/// Fractal value noise at (u, v), repeating every 1.0 in both: `period`
/// lattice cells across at the coarsest of `octaves` (each next one twice as
/// fine, half as strong). Values 0..1, most near 0.5.
float TileableNoise(float u, float v, int period, int octaves, std::uint32_t seed);
/// The world's large, soft noise, tileable, its values stretched over the
/// whole 0..1 range: the sky's clouds and the water's bands are cut from it
/// and the ground's patches are mixed by it. Each channel is its own noise
/// (r and g coarse, b finer); alpha is opaque.
std::shared_ptr<Texture> MakeEnvironmentNoiseTexture(int size, std::uint32_t seed = 7);

}  // namespace marksman::platform
