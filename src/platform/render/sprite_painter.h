// Draws anti-aliased shapes into an RGBA image by code: the game's icons and
// panel sprites are painted with this into the sprite atlas. Shapes are
// measured in "design units": a painter made with design size 100 maps
// 0..100 across the image whatever its pixel size, so one drawing serves any
// resolution. The origin is the top left, y grows downwards.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

/// Solid colour or a linear gradient between two points.
struct Paint {
  Paint(const glm::vec4& c) : from(c), to(c) {}  // NOLINT: a colour is a paint
  Paint(const glm::vec4& a, const glm::vec4& b, glm::vec2 p0, glm::vec2 p1)
      : from(a), to(b), start(p0), end(p1), gradient(true) {}
  glm::vec4 from{1.0f};
  glm::vec4 to{1.0f};
  glm::vec2 start{0.0f};
  glm::vec2 end{0.0f, 1.0f};
  bool gradient = false;
  /// Edge softness in design units (0 is a crisp, anti-aliased edge); for shadows and glows.
  float blur = 0.0f;
  /// Erase instead of paint: cuts the shape out of what is there (the slash of a "no" sign).
  bool erase = false;
  Paint& Blur(float b) {
    blur = b;
    return *this;
  }
  Paint& Erase() {
    erase = true;
    return *this;
  }
};

class SpritePainter {
 public:
  SpritePainter(int width, int height, float designWidth = 100.0f);

  int width() const { return width_; }
  int height() const { return height_; }
  /// Design units per image height (the width's is the design width).
  float designHeight() const { return static_cast<float>(height_) / scale_; }

  void Circle(glm::vec2 centre, float radius, const Paint& paint);
  void Ring(glm::vec2 centre, float radius, float thickness, const Paint& paint);
  /// Part of a ring from angle a0 to a1 (degrees, 0 is +x, growing clockwise on screen), round ends.
  void Arc(glm::vec2 centre, float radius, float thickness, float a0, float a1, const Paint& paint);
  void RoundedRect(glm::vec2 min, glm::vec2 max, float radius, const Paint& paint);
  void RoundedRectOutline(glm::vec2 min, glm::vec2 max, float radius, float thickness, const Paint& paint);
  /// A line with round ends.
  void Line(glm::vec2 a, glm::vec2 b, float thickness, const Paint& paint);
  /// A closed polygon (any simple shape, either winding).
  void Polygon(const std::vector<glm::vec2>& points, const Paint& paint);
  /// An ellipse with radii (rx, ry).
  void Ellipse(glm::vec2 centre, glm::vec2 radii, const Paint& paint);

  /// Premultiplied RGBA, rows from the top.
  const std::vector<glm::vec4>& pixels() const { return pixels_; }
  glm::vec4 At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

 private:
  template <class Sdf>
  void Fill(glm::vec2 min, glm::vec2 max, const Paint& paint, Sdf sdf);

  int width_;
  int height_;
  float scale_;  // pixels per design unit
  std::vector<glm::vec4> pixels_;
};

}  // namespace marksman::platform
