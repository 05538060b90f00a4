/*
 * Builds materials: the plain maker sets colour and name, and the textured and glass makers start
 * from it and set the few fields they add, while each object takes a fresh id when constructed.
 */
#include "platform/render/material.h"

namespace marksman::platform {

namespace {
std::uint32_t NextMaterialId() {
  static std::uint32_t next = 1;
  return next++;
}
}  // namespace

Material::Material() : id_(NextMaterialId()) {}

// The id is not copied, since draws are sorted by it and the copy may be changed. The texture is
// shared, not duplicated. A new field must be added to this list, or copies get its default.
Material::Material(const Material& o)
    : name(o.name), color(o.color), texture(o.texture), textureScale(o.textureScale), transparent(o.transparent),
      unlit(o.unlit), doubleSided(o.doubleSided), highlight(o.highlight), shininess(o.shininess),
      emission(o.emission), id_(NextMaterialId()) {}

std::shared_ptr<Material> MakeMaterial(const glm::vec4& color, std::string name) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->name = std::move(name);
  return m;
}

std::shared_ptr<Material> MakeTexturedMaterial(std::shared_ptr<Texture> texture, const glm::vec4& color,
                                               glm::vec2 textureScale, std::string name) {
  auto m = MakeMaterial(color, std::move(name));
  m->texture = std::move(texture);
  m->textureScale = textureScale;
  return m;
}

std::shared_ptr<Material> MakeGlassMaterial(const glm::vec4& color, std::string name) {
  auto m = MakeMaterial(color, std::move(name));
  m->transparent = true;
  m->highlight = 0.8f;
  m->shininess = 96.0f;
  return m;
}

}  // namespace marksman::platform
