// Lists of live components that the drawing and the canvas walk every frame
// (cameras, mesh renderers, lights, canvases), kept by the components
// themselves in OnEnable and OnDisable, so no frame has to search the scene.
//
// Each entry remembers the engine it was made under; a service only looks at
// the entries of its own engine (tests may run engines one after another).
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"

namespace marksman::platform {

template <class T>
class ComponentRegistry {
 public:
  struct Entry {
    Engine* engine = nullptr;
    T* item = nullptr;
  };

  static void Add(T* item) {
    auto& list = List();
    for (const Entry& e : list) {
      if (e.item == item) return;
    }
    list.push_back({Engine::TryCurrent(), item});
  }
  static void Remove(T* item) {
    auto& list = List();
    auto it = std::find_if(list.begin(), list.end(), [item](const Entry& e) { return e.item == item; });
    if (it != list.end()) list.erase(it);
  }
  /// Entries in the order they were enabled.
  static std::vector<Entry>& List() {
    static std::vector<Entry> list;
    return list;
  }
};

}  // namespace marksman::platform
