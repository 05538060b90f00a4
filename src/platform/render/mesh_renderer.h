// Draws a mesh with its materials at its object's place, seen by every
// camera whose culling mask has the object's layer.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace marksman::platform {

class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  /// One per sub-mesh; a sub-mesh past the end uses the last one; none draws grey.
  std::vector<std::shared_ptr<Material>> materials;

  void SetMaterial(std::shared_ptr<Material> material) {
    materials.clear();
    materials.push_back(std::move(material));
  }
  const Material* MaterialFor(int subMesh) const;

  void OnEnable() override;
  void OnDisable() override;

  // The renderer's per-frame cache of the world matrix.
  std::uint64_t cachedFrame = ~0ull;
  glm::mat4 cachedWorld{1.0f};
  glm::mat3 cachedNormal{1.0f};
  glm::vec3 cachedCentre{0.0f};
  float cachedRadius = 0.0f;
  float cachedScale = 1.0f;
};

/// Adds a mesh renderer with one material to `object`.
MeshRenderer& AddMeshRenderer(GameObject& object, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);

}  // namespace marksman::platform
