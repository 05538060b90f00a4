/*
 * Turns a camera's settings and its object's pose into matrices, and maps points between window
 * and world with them. Enabling and disabling keep the camera in a registry that Main searches.
 * ScreenPointToRay reduces pixels to 0..1 of the viewport for ViewportPointToRay, which runs the
 * view-projection backwards; WorldToScreenPoint runs it forwards. Out-of-range lens settings are
 * clamped where they are used, so the public fields keep what was written.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/render/registry.h"
#include "platform/render/renderer.h"

namespace marksman::platform {

void Camera::OnEnable() { ComponentRegistry<Camera>::Add(this); }
void Camera::OnDisable() { ComponentRegistry<Camera>::Remove(this); }

Camera* Camera::Main() {
  Engine* engine = Engine::TryCurrent();
  Camera* first = nullptr;
  for (const auto& e : ComponentRegistry<Camera>::List()) {
    if (e.engine != engine || !e.item->IsActiveAndEnabled()) continue;
    if (e.item->gameObject().CompareTag("MainCamera")) return e.item;
    // Strictly less, so among cameras of equal depth the earliest in the list wins.
    if (!first || e.item->depth < first->depth) first = e.item;
  }
  return first;
}

float Camera::Aspect() const {
  glm::ivec2 size = ScreenSize();
  float w = static_cast<float>(size.x) * std::max(viewport.z, 1e-4f);
  float h = static_cast<float>(size.y) * std::max(viewport.w, 1e-4f);
  return h > 0.0f ? w / h : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  // The object's scale is left out, so it cannot stretch the view.
  glm::mat4 world = glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
  // The game's frame looks along +Z; GL's view space looks along -Z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  float n = std::max(nearClip, 1e-4f);
  // Keeps the depth range from being empty: with near 0.1, a far of 0.05 becomes 0.1001.
  float f = std::max(farClip, n * 1.001f);
  return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), n, f);
}

ViewRay Camera::ViewportPointToRay(const glm::vec2& p) const {
  glm::mat4 inv = glm::inverse(ViewProjection());
  glm::vec2 ndc = p * 2.0f - 1.0f;
  glm::vec4 nearP = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farP = inv * glm::vec4(ndc, 1.0f, 1.0f);
  glm::vec3 a = glm::vec3(nearP) / nearP.w;
  glm::vec3 b = glm::vec3(farP) / farP.w;
  ViewRay ray;
  ray.origin = transform().Position();
  glm::vec3 d = b - a;
  float len = glm::length(d);
  ray.direction = len > 0.0f ? d / len : transform().Forward();
  return ray;
}

ViewRay Camera::ScreenPointToRay(const glm::vec2& screen) const {
  glm::vec2 size = glm::vec2(ScreenSize());
  glm::vec2 origin(viewport.x * size.x, viewport.y * size.y);
  // In a 1000x500 window with viewport (0.5, 0, 0.5, 1), pixel (750, 250) becomes (250, 250) /
  // (500, 500), the centre.
  glm::vec2 extent(std::max(viewport.z * size.x, 1.0f), std::max(viewport.w * size.y, 1.0f));
  return ViewportPointToRay((screen - origin) / extent);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec4 clip = ViewProjection() * glm::vec4(world, 1.0f);
  glm::vec2 size = glm::vec2(ScreenSize());
  // w is negative behind the camera, where x and y come out mirrored, so callers need the sign of
  // z to tell.
  float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
  glm::vec2 ndc = glm::vec2(clip) / w;
  glm::vec2 v = ndc * 0.5f + 0.5f;
  glm::vec2 screen(viewport.x * size.x + v.x * viewport.z * size.x, viewport.y * size.y + v.y * viewport.w * size.y);
  float z = glm::dot(world - transform().Position(), transform().Forward());
  return {screen, z};
}

}  // namespace marksman::platform
