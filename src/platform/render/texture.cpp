/*
 * Keeps images in memory as four bytes per pixel and computes patterned ones from hashed noise.
 * Each Make function hands Deferred a painter holding copies of its arguments; the pixel accessors
 * run it through Fill while painted_ is false, and ReleasePixels clears that flag so the cycle can
 * repeat. filling_ tells the painter's own writes from later ones, which set edited_ and pin the
 * pixels. The noise is built in layers: HashInt feeds Lattice, Lattice feeds ValueNoise, and Fbm
 * and TileableNoise sum octaves of that.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/core/assert.h"
#include "platform/render/gpu_release.h"

namespace marksman::platform {

// Sizes below 1 become 1, so the buffer is never empty and GetPixel has a valid pixel to clamp to.
// The image starts opaque white.
Texture::Texture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255) {}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, std::string name, std::function<void(Texture&)> fill) {
  // The 0 x 0 request is raised to a 1 x 1 image, so no full-size buffer is allocated before the
  // real size is set below.
  auto t = std::make_shared<Texture>(0, 0);
  t->width_ = std::max(1, width);
  t->height_ = std::max(1, height);
  t->pixels_ = {};  // made when first painted
  t->name = std::move(name);
  t->fill_ = std::move(fill);
  // An empty `fill` leaves nothing to paint later, so such a texture counts as painted and gets
  // its white pixels at once.
  t->painted_ = !t->fill_;
  if (t->painted_) t->pixels_.assign(static_cast<std::size_t>(t->width_) * static_cast<std::size_t>(t->height_) * 4, 255);
  return t;
}

void Texture::Fill() const {
  // Marked first: the painting reads and writes the pixels through the same calls.
  painted_ = true;
  // While this is set, SetPixel and pixels() leave edited_ alone, so the painter's writes don't
  // stop ReleasePixels from freeing the result.
  filling_ = true;
  // The buffer must have its full size before fill_ runs, because the painters index straight into
  // it.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255);
  // Every texture is made by make_shared as a mutable object; only this
  // accessor sees it as const.
  fill_(const_cast<Texture&>(*this));
  filling_ = false;
}

void Texture::ReleasePixels() const {
  // Without fill_ the pixels could not be made again, and after an edit a repaint would lose the
  // change.
  if (!fill_ || !painted_ || edited_) return;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(pixels_);
  painted_ = false;
}

Texture::~Texture() { ReleaseGpuTexture(gpu.context, gpu.id); }

// Writes outside the image are dropped, whereas GetPixel clamps its coordinates to the nearest
// edge.
void Texture::SetPixel(int x, int y, const glm::vec4& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Painting comes first, so a single changed pixel lands on the finished image instead of being
  // overwritten by a later Fill.
  if (!painted_) Fill();
  if (!filling_) edited_ = true;
  // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. Widening before the
  // multiplication keeps large images from overflowing int.
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  for (int k = 0; k < 4; ++k) {
    // Channels are clamped and then rounded to the nearest byte: 0.5 gives 127.5 and is stored as
    // 128, and 1.2 is stored as 255.
    pixels_[i + static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
  }
}

glm::vec4 Texture::GetPixel(int x, int y) const {
  if (!painted_) Fill();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  return glm::vec4(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
}

namespace {

// Unsigned arithmetic wraps, so a given input hashes the same everywhere. Each step can be undone,
// so different inputs never share a result.
std::uint32_t HashInt(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

float Lattice(int x, int y, int period, std::uint32_t seed) {
  // The remainder of a negative number is negative in C++, hence the second step: with period 4,
  // -1 becomes 3 and 4 becomes 0. That shared edge is what makes the noise tile; period must be
  // above zero.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return static_cast<float>(HashInt(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                                    seed * 83492791u) &
                            0xFFFF) /
         65535.0f;
}

// Tileable value noise in 0..1 with `period` lattice cells across the image.
float ValueNoise(float u, float v, int period, std::uint32_t seed) {
  float x = u * static_cast<float>(period);
  float y = v * static_cast<float>(period);
  // floor, unlike a plain cast, also rounds negative coordinates down, which keeps fx and fy in
  // 0..1.
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0);
  float fy = y - static_cast<float>(y0);
  // Smoothstep flattens the slope at both ends of a cell, so no creases show along the lattice
  // lines: 0.25 becomes 0.15625, while 0 and 1 stay put.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Lattice(x0, y0, period, seed);
  float b = Lattice(x0 + 1, y0, period, seed);
  float c = Lattice(x0, y0 + 1, period, seed);
  float d = Lattice(x0 + 1, y0 + 1, period, seed);
  // Blends along x on the two cell edges, then along y between those results.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fbm(float u, float v, int period, std::uint32_t seed) {
  float sum = 0.0f;
  float amp = 0.5f;
  for (int o = 0; o < 4; ++o) {
    // Doubling the period keeps a whole number of cells across the image, so every octave still
    // tiles: 4, 8, 16, 32 for period 4.
    sum += amp * ValueNoise(u, v, period << o, seed + static_cast<std::uint32_t>(o));
    amp *= 0.5f;
  }
  // The four weights add up to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375; dividing by that brings the
  // sum back to 0..1.
  return sum / 0.9375f;
}

}  // namespace

float TileableNoise(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0.0f;
  float amp = 0.5f;
  float total = 0.0f;
  period = std::max(1, period);
  // The clamp guarantees at least one octave, so total is never zero, and limits the shift of
  // period to 7 bits.
  for (int o = 0; o < std::clamp(octaves, 1, 8); ++o) {
    sum += amp * ValueNoise(u, v, period << o, seed + static_cast<std::uint32_t>(o));
    total += amp;
    amp *= 0.5f;
  }
  return sum / total;
}

std::shared_ptr<Texture> MakeEnvironmentNoiseTexture(int size, std::uint32_t seed) {
  return Texture::Deferred(size, size, "Environment noise", [=](Texture& painted) mutable {
    Texture* t = &painted;
    const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    // Raw noise first, then each channel stretched to its own lowest and
    // highest value: a cloud cover or a patch share then means the same share
    // of the sky or the ground whatever the seed.
    std::vector<glm::vec3> raw(count);
    // lo and hi start at the opposite ends of the noise range, so the first pixel already pulls
    // both to real values.
    glm::vec3 lo(1.0f);
    glm::vec3 hi(0.0f);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const float u = static_cast<float>(x) / static_cast<float>(size);
        const float v = static_cast<float>(y) / static_cast<float>(size);
        glm::vec3 n(TileableNoise(u, v, 4, 5, seed), TileableNoise(u, v, 3, 4, seed + 101u),
                    TileableNoise(u, v, 8, 4, seed + 202u));
        raw[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] = n;
        lo = glm::min(lo, n);
        hi = glm::max(hi, n);
      }
    }
    // The floor avoids a division by zero when a channel is flat, as in a one-pixel image, which
    // then comes out as 0.
    const glm::vec3 span = glm::max(hi - lo, glm::vec3(1e-4f));
    for (std::size_t i = 0; i < count; ++i) {
      const glm::vec3 n = (raw[i] - lo) / span;
      for (int k = 0; k < 3; ++k) {
        t->pixels()[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(n[k] * 255.0f));
      }
      t->pixels()[i * 4 + 3] = 255;
    }
  });
}

std::shared_ptr<Texture> MakeCheckerTexture(int size, int cells, const glm::vec4& a, const glm::vec4& b) {
  return Texture::Deferred(size, size, "Checker", [=](Texture& painted) mutable {
    Texture* t = &painted;
    // Changes the painter's own copy, which is why the lambda is mutable; a repeat on the next
    // painting gives the same value.
    cells = std::max(1, cells);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Multiplying before dividing spreads uneven sizes: 10 pixels in 4 cells gives widths 3,
        // 2, 3, 2.
        bool odd = ((x * cells / size) + (y * cells / size)) % 2 == 1;
        t->SetPixel(x, y, odd ? b : a);
      }
    }
  });
}

std::shared_ptr<Texture> MakeNoiseTexture(int size, const glm::vec4& base, float amount, std::uint32_t seed) {
  return Texture::Deferred(size, size, "Noise", [=](Texture& painted) mutable {
    Texture* t = &painted;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        float n = Fbm(static_cast<float>(x) / size, static_cast<float>(y) / size, 4, seed);
        // Noise of 0.5 leaves `base` as it is; with amount 0.2 the factor runs from 0.8 to 1.2,
        // and SetPixel clamps any overshoot.
        float k = 1.0f + (n - 0.5f) * 2.0f * amount;
        t->SetPixel(x, y, {base.x * k, base.y * k, base.z * k, base.w});
      }
    }
  });
}

std::shared_ptr<Texture> MakeWoodTexture(int size, const glm::vec4& base, int planks, std::uint32_t seed) {
  return Texture::Deferred(size, size, "Wood", [=](Texture& painted) mutable {
    Texture* t = &painted;
    planks = std::max(1, planks);
    for (int y = 0; y < size; ++y) {
      float v = static_cast<float>(y) / size;
      // With 256 rows and 4 planks, row 100 gives 1.5625: plank 1, a little over halfway across
      // it.
      int plank = static_cast<int>(v * planks);
      float inPlank = v * planks - static_cast<float>(plank);
      for (int x = 0; x < size; ++x) {
        float u = static_cast<float>(x) / size;
        // Grain: stretched noise along the plank, plus a per-plank shade.
        float grain = Fbm(u, v * 0.25f + 0.13f * plank, 2, seed + static_cast<std::uint32_t>(plank) * 7u);
        // The factor 9 times pi makes four and a half waves per plank, and the grain term bends
        // them out of straight lines.
        float rings = 0.5f + 0.5f * std::sin((v * planks * 9.0f + grain * 6.0f) * 3.14159f);
        float shade = 0.85f + 0.15f * Lattice(plank, 0, 64, seed);
        float k = shade * (0.82f + 0.18f * rings) * (0.9f + 0.2f * grain);
        // Distance in pixels to the nearer plank edge. With 64 rows a plank, the edge row is
        // darkened to 0.45 and the rows on either side of it to 0.75.
        float seam = std::min(inPlank, 1.0f - inPlank) * static_cast<float>(size) / planks;
        if (seam < 1.5f) k *= 0.45f + 0.3f * seam;
        t->SetPixel(x, y, {base.x * k, base.y * k, base.z * k, 1.0f});
      }
    }
  });
}

std::shared_ptr<Texture> MakeBrickTexture(int size, const glm::vec4& brick, const glm::vec4& mortar) {
  return Texture::Deferred(size, size, "Brick", [=](Texture& painted) mutable {
    Texture* t = &painted;
    const int rows = 8;
    const int cols = 4;
    const float rowH = static_cast<float>(size) / rows;
    const float colW = static_cast<float>(size) / cols;
    // One pixel is the least, so joints don't vanish below size 128; size 512 gives 4.
    const float joint = std::max(1.0f, size / 128.0f);
    for (int y = 0; y < size; ++y) {
      int row = static_cast<int>(static_cast<float>(y) / rowH);
      float fy = static_cast<float>(y) - row * rowH;
      for (int x = 0; x < size; ++x) {
        // Odd rows shift by half a brick. The even number of rows keeps the pattern alternating
        // where the image repeats vertically.
        float xs = static_cast<float>(x) + (row % 2 ? colW * 0.5f : 0.0f);
        int col = static_cast<int>(xs / colW);
        float fx = xs - col * colW;
        // Mortar is drawn on just two sides of a brick; its neighbours supply the other two.
        bool isMortar = fy < joint || fx < joint;
        float n = Fbm(static_cast<float>(x) / size, static_cast<float>(y) / size, 8, 11);
        if (isMortar) {
          t->SetPixel(x, y, mortar * (0.9f + 0.2f * n));
        } else {
          // In a shifted row the brick cut by the right edge has col 4, which wraps to 0 and so
          // matches its other half at the left edge.
          float shade = 0.8f + 0.3f * Lattice(col % cols, row, 64, 5);
          glm::vec4 c = brick * shade * (0.9f + 0.2f * n);
          // The multiplications above scaled alpha too, so it is set back to opaque.
          c.w = 1.0f;
          t->SetPixel(x, y, c);
        }
      }
    }
  });
}

std::shared_ptr<Texture> MakeGrassTexture(int size, const glm::vec4& base, std::uint32_t seed) {
  return Texture::Deferred(size, size, "Grass", [=](Texture& painted) mutable {
    Texture* t = &painted;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        float u = static_cast<float>(x) / size;
        float v = static_cast<float>(y) / size;
        float patches = Fbm(u, v, 4, seed);
        // Hashing the pixel's index gives each pixel its own fleck, unrelated to its neighbours,
        // on top of the broad patches.
        float grain = static_cast<float>(HashInt(static_cast<std::uint32_t>(x + y * size) ^ seed) & 0xFF) / 255.0f;
        // The factor stays between 0.71 and 1.24: patches add up to 0.35 and flecks shift it by at
        // most 0.09 either way.
        float k = 0.8f + 0.35f * patches + (grain - 0.5f) * 0.18f;
        glm::vec4 c(base.x * k, base.y * (k * 1.02f), base.z * k * 0.95f, 1.0f);
        t->SetPixel(x, y, c);
      }
    }
  });
}

}  // namespace marksman::platform
