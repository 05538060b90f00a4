/*
 * Picks the one light and the one look to draw with, by searching the registry lists from the end
 * and passing over components of other engines.
 */
#include "platform/render/light.h"

#include "platform/render/registry.h"

namespace marksman::platform {

void Light::OnEnable() { ComponentRegistry<Light>::Add(this); }
void Light::OnDisable() { ComponentRegistry<Light>::Remove(this); }

Light* Light::Active() {
  Engine* engine = Engine::TryCurrent();
  auto& list = ComponentRegistry<Light>::List();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->engine == engine) return it->item;
  }
  return nullptr;
}

void RenderEnvironment::OnEnable() { ComponentRegistry<RenderEnvironment>::Add(this); }
void RenderEnvironment::OnDisable() { ComponentRegistry<RenderEnvironment>::Remove(this); }

// The reference points into the component's own look or at the shared defaults, so it must not be
// kept past that component's life.
const EnvironmentLook& RenderEnvironment::Current() {
  static const EnvironmentLook defaults;
  Engine* engine = Engine::TryCurrent();
  auto& list = ComponentRegistry<RenderEnvironment>::List();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->engine == engine) return it->item->look;
  }
  return defaults;
}

}  // namespace marksman::platform
