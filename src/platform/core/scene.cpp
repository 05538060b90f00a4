/*
 * Hands object creation to the engine and finds the root objects by scanning the scene's whole
 * list on each call.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"

namespace marksman::platform {

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  return Engine::Current().CreateObjectIn(*this, std::move(name), parent);
}

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_) {
    if (!o->transform().Parent()) roots.push_back(o.get());
  }
  // Borrowed pointers; the scene keeps ownership.
  return roots;
}

}  // namespace marksman::platform
