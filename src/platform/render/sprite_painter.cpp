/*
 * Rasterises simple shapes into a float image by testing pixel centres against a signed distance,
 * negative inside the shape and positive outside. Each shape method supplies a bounding box and a
 * distance function in design units, and Fill does the rest: it scales to pixels, turns distance
 * into coverage, picks the colour and blends. Shapes land on top of what earlier calls left in the
 * shared pixel buffer, so the order of calls decides what covers or erases what.
 */
#include "platform/render/sprite_painter.h"

#include <algorithm>
#include <cmath>

namespace marksman::platform {

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;

// The radius is held to half the shorter side, so an oversized one gives a pill shape. At the
// centre of a 20 x 20 box with r = 2, q is (-8, -8) and the result is 0 - 8 - 2 = -10, the depth
// to the nearest side.
float SdRoundedBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float r) {
  r = std::min(r, std::min(half.x, half.y));
  glm::vec2 q = glm::abs(p - centre) - half + glm::vec2(r);
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float SdSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 pa = p - a;
  glm::vec2 ba = b - a;
  float len2 = glm::dot(ba, ba);
  // Two equal end points would divide by zero; h = 0 then measures the distance to that one point.
  float h = len2 > 0.0f ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(pa - ba * h);
}

}  // namespace

SpritePainter::SpritePainter(int width, int height, float designWidth)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      scale_(static_cast<float>(std::max(1, width)) / std::max(designWidth, 1e-3f)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), glm::vec4(0.0f)) {}

template <class Sdf>
void SpritePainter::Fill(glm::vec2 min, glm::vec2 max, const Paint& paint, Sdf sdf) {
  // `sdf` takes a point in design units and returns the signed distance in design units.
  const float blurPx = paint.blur * scale_;
  // Coverage reaches half a pixel past the edge, or blurPx with blur, so the box is widened to
  // keep the soft rim from being cut off.
  const float pad = 1.5f + blurPx;
  int x0 = std::max(0, static_cast<int>(std::floor(min.x * scale_ - pad)));
  int y0 = std::max(0, static_cast<int>(std::floor(min.y * scale_ - pad)));
  int x1 = std::min(width_, static_cast<int>(std::ceil(max.x * scale_ + pad)));
  int y1 = std::min(height_, static_cast<int>(std::ceil(max.y * scale_ + pad)));
  glm::vec2 gradDir = paint.end - paint.start;
  // If start and end coincide, the floor avoids a division by zero and t stays 0, which paints
  // `from`.
  float gradLen2 = std::max(glm::dot(gradDir, gradDir), 1e-9f);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      glm::vec2 p((static_cast<float>(x) + 0.5f) / scale_, (static_cast<float>(y) + 0.5f) / scale_);
      float dPx = sdf(p) * scale_;
      float coverage;
      if (blurPx > 0.0f) {
        // The edge fades over blurPx on both sides of the outline: coverage is 1 at -blurPx, 0.5
        // on the outline and 0 at +blurPx, smoothed at both ends.
        float t = std::clamp((blurPx - dPx) / (2.0f * blurPx), 0.0f, 1.0f);
        coverage = t * t * (3.0f - 2.0f * t);
      } else {
        coverage = std::clamp(0.5f - dPx, 0.0f, 1.0f);
      }
      if (coverage <= 0.0f) continue;
      glm::vec4 c = paint.from;
      if (paint.gradient) {
        float t = std::clamp(glm::dot(p - paint.start, gradDir) / gradLen2, 0.0f, 1.0f);
        c = paint.from + (paint.to - paint.from) * t;
      }
      glm::vec4& dst = pixels_[static_cast<std::size_t>(y * width_ + x)];
      float a = c.w * coverage;
      if (paint.erase) {
        dst *= (1.0f - a);
      } else {
        // Paint colours have straight alpha while the buffer is premultiplied, so the colour is
        // multiplied by a here; erasing scales all four channels to keep them consistent.
        glm::vec4 src(c.x * a, c.y * a, c.z * a, a);
        dst = src + dst * (1.0f - a);
      }
    }
  }
}

void SpritePainter::Circle(glm::vec2 c, float r, const Paint& paint) {
  Fill(c - glm::vec2(r), c + glm::vec2(r), paint, [=](glm::vec2 p) { return glm::length(p - c) - r; });
}

void SpritePainter::Ellipse(glm::vec2 c, glm::vec2 radii, const Paint& paint) {
  Fill(c - radii, c + radii, paint, [=](glm::vec2 p) {
    // A close approximation of the distance to an ellipse, good for drawing.
    glm::vec2 q = (p - c) / radii;
    float k = glm::length(q);
    // At the centre the gradient below would be 0 / 0, so the depth is given directly.
    if (k < 1e-6f) return -std::min(radii.x, radii.y);
    glm::vec2 grad = q / (radii * k);
    return (k - 1.0f) / std::max(glm::length(grad), 1e-6f);
  });
}

void SpritePainter::Ring(glm::vec2 c, float r, float t, const Paint& paint) {
  float outer = r + t * 0.5f;
  Fill(c - glm::vec2(outer), c + glm::vec2(outer), paint,
       [=](glm::vec2 p) { return std::abs(glm::length(p - c) - r) - t * 0.5f; });
}

void SpritePainter::Arc(glm::vec2 c, float r, float t, float a0, float a1, const Paint& paint) {
  if (a1 < a0) std::swap(a0, a1);
  float outer = r + t * 0.5f;
  glm::vec2 e0 = c + r * glm::vec2(std::cos(a0 * kDegToRad), std::sin(a0 * kDegToRad));
  glm::vec2 e1 = c + r * glm::vec2(std::cos(a1 * kDegToRad), std::sin(a1 * kDegToRad));
  Fill(c - glm::vec2(outer), c + glm::vec2(outer), paint, [=](glm::vec2 p) {
    glm::vec2 d = p - c;
    float ang = std::atan2(d.y, d.x) / kDegToRad;
    // Bring the angle into [a0, a0 + 360).
    while (ang < a0) ang += 360.0f;
    while (ang >= a0 + 360.0f) ang -= 360.0f;
    if (ang <= a1) return std::abs(glm::length(d) - r) - t * 0.5f;
    // Outside the sweep the nearest part is an end cap, a disc of diameter t centred on the ring's
    // middle line.
    return std::min(glm::length(p - e0), glm::length(p - e1)) - t * 0.5f;
  });
}

void SpritePainter::RoundedRect(glm::vec2 min, glm::vec2 max, float radius, const Paint& paint) {
  glm::vec2 centre = (min + max) * 0.5f;
  glm::vec2 half = (max - min) * 0.5f;
  Fill(min, max, paint, [=](glm::vec2 p) { return SdRoundedBox(p, centre, half, radius); });
}

void SpritePainter::RoundedRectOutline(glm::vec2 min, glm::vec2 max, float radius, float thickness,
                                       const Paint& paint) {
  glm::vec2 centre = (min + max) * 0.5f;
  glm::vec2 half = (max - min) * 0.5f;
  // The distance is zero at the box edge and again `thickness` further in, so the stroke lies
  // wholly inside min..max and the bounds need no widening.
  Fill(min, max, paint,
       [=](glm::vec2 p) { return std::abs(SdRoundedBox(p, centre, half, radius) + thickness * 0.5f) - thickness * 0.5f; });
}

void SpritePainter::Line(glm::vec2 a, glm::vec2 b, float thickness, const Paint& paint) {
  float h = thickness * 0.5f;
  Fill(glm::min(a, b) - glm::vec2(h), glm::max(a, b) + glm::vec2(h), paint,
       [=](glm::vec2 p) { return SdSegment(p, a, b) - h; });
}

void SpritePainter::Polygon(const std::vector<glm::vec2>& pts, const Paint& paint) {
  if (pts.size() < 3) return;
  glm::vec2 lo = pts[0];
  glm::vec2 hi = pts[0];
  for (glm::vec2 p : pts) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Capturing by reference is enough because Fill has finished with the function before it
  // returns.
  const std::vector<glm::vec2>& v = pts;
  Fill(lo, hi, paint, [&v](glm::vec2 p) {
    // Distance to the nearest edge, negative inside (even-odd crossing test).
    float d = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      d = std::min(d, SdSegment(p, v[j], v[i]));
      // Comparing both ends with the same `>` counts a shared corner once and skips horizontal
      // edges, which would divide by zero in the next line.
      if (((v[i].y > p.y) != (v[j].y > p.y)) &&
          (p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)) {
        inside = !inside;
      }
    }
    return inside ? -d : d;
  });
}

}  // namespace marksman::platform
