/*
 * Keeps enabled mesh renderers in the registry and picks the material for each part of a mesh.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/game_object.h"
#include "platform/render/registry.h"

namespace marksman::platform {

// Negative slots take the first material and slots past the end the last: with 2 materials,
// sub-mesh 5 gets index 1. The result is null when there are no materials.
const Material* MeshRenderer::MaterialFor(int subMesh) const {
  if (materials.empty()) return nullptr;
  std::size_t i = std::min(static_cast<std::size_t>(std::max(subMesh, 0)), materials.size() - 1);
  return materials[i].get();
}

void MeshRenderer::OnEnable() { ComponentRegistry<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { ComponentRegistry<MeshRenderer>::Remove(this); }

MeshRenderer& AddMeshRenderer(GameObject& object, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
  MeshRenderer& r = object.AddComponent<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.SetMaterial(std::move(material));
  return r;
}

}  // namespace marksman::platform
