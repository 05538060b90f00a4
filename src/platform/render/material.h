// How a surface looks: a colour, an optional texture made by the game,
// transparency for glass, a highlight, and whether light and fog touch it.
// Materials are shared between renderers through a shared_ptr; draws are
// grouped by material.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/texture.h"

namespace marksman::platform {

struct Material {
  Material();
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  std::string name;
  /// Base colour; alpha is the opacity of transparent materials, 0..1.
  glm::vec4 color{1.0f};
  /// Optional texture multiplied into the colour.
  std::shared_ptr<Texture> texture;
  /// Texture repeats per mesh UV unit.
  glm::vec2 textureScale{1.0f, 1.0f};
  /// Blended over what is behind it, drawn after the opaque surfaces, farthest first.
  bool transparent = false;
  /// Drawn at its own colour, without light or fog (glowing signs, effects).
  bool unlit = false;
  /// Both sides drawn (leaves, thin glass).
  bool doubleSided = false;
  /// Strength of the light's highlight, 0..1 (0 matte wood, 0.6 glass, 0.3 metal).
  float highlight = 0.0f;
  /// Tightness of the highlight, 4..256.
  float shininess = 32.0f;
  /// Light the surface gives off itself, added after lighting.
  glm::vec3 emission{0.0f};

  /// Unique per material object; draws are sorted by it.
  std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_;
};

/// An opaque, matte material of one colour.
std::shared_ptr<Material> MakeMaterial(const glm::vec4& color, std::string name = "");
/// A textured material, tinted by `color`.
std::shared_ptr<Material> MakeTexturedMaterial(std::shared_ptr<Texture> texture, const glm::vec4& color = glm::vec4(1.0f),
                                               glm::vec2 textureScale = {1.0f, 1.0f}, std::string name = "");
/// Glass: transparent with a bright highlight; `color.w` is its opacity (0.3 to 0.6 looks right).
std::shared_ptr<Material> MakeGlassMaterial(const glm::vec4& color, std::string name = "");

}  // namespace marksman::platform
