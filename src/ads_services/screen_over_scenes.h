// The screens the sandbox services draw over every scene (the test creative,
// the purchase sheet, the advertising choice) live as long as the game: the
// first copy keeps itself across scene changes, and a later copy, made by a
// later visit to the menu, removes itself at once while the first keeps
// drawing.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace marksman {

/// In OnCreate: true when `self` is the first copy and now the instance;
/// false when it is a later copy, which is marked and removed.
template <class Screen>
bool TakeFirstCopy(Screen& self, platform::Ref<Screen>& instance, bool& duplicate) {
  if (instance.alive() && instance.get() != &self) {
    duplicate = true;
    platform::Destroy(self.gameObject());
    return false;
  }
  instance = &self;
  platform::Engine::Current().KeepAcrossScenes(self.gameObject());
  return true;
}

/// In OnDestroy of the first copy: its canvases go with it and the instance is cleared.
template <class Screen, class... Canvases>
void ReleaseFirstCopy(Screen& self, platform::Ref<Screen>& instance, bool duplicate, Canvases&... canvases) {
  if (duplicate) return;
  (..., (canvases.alive() ? platform::Engine::Current().Destroy(*canvases) : void()));
  if (instance.get() == &self) instance = nullptr;
}

}  // namespace marksman
