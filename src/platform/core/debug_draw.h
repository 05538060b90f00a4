// Debug shapes: components describe lines and spheres in their OnDebugDraw
// hook; the renderer draws what was collected, when debug drawing is on.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class DebugDraw {
 public:
  struct Line {
    glm::vec3 from;
    glm::vec3 to;
    glm::vec4 color;
  };
  struct Sphere {
    glm::vec3 center;
    float radius;
    glm::vec4 color;
  };

  void SetColor(const glm::vec4& color) { color_ = color; }
  void DrawLine(const glm::vec3& from, const glm::vec3& to) { lines_.push_back({from, to, color_}); }
  void DrawRay(const glm::vec3& from, const glm::vec3& direction) { DrawLine(from, from + direction); }
  void DrawWireSphere(const glm::vec3& center, float radius) { spheres_.push_back({center, radius, color_}); }
  void DrawWireCube(const glm::vec3& center, const glm::vec3& size);

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<Sphere>& spheres() const { return spheres_; }
  /// Forgets the shapes but keeps the buffers, so a steady frame allocates nothing.
  void Clear() {
    lines_.clear();
    spheres_.clear();
    color_ = glm::vec4(1.0f);
  }

 private:
  std::vector<Line> lines_;
  std::vector<Sphere> spheres_;
  glm::vec4 color_{1.0f};
};

}  // namespace marksman::platform
