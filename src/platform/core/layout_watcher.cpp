#include "platform/core/layout_watcher.h"

#include <algorithm>
#include <vector>

namespace marksman::platform {

namespace {

// A handful at most (one canvas service per engine); objects and watchers
// live on the game thread.
struct Registry {
  std::uint32_t next = 1;
  std::vector<LayoutWatcher*> live;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

LayoutWatcher::LayoutWatcher() : id_(TheRegistry().next++) {
  if (id_ == 0) id_ = TheRegistry().next++;  // wrapped round
  TheRegistry().live.push_back(this);
}

LayoutWatcher::~LayoutWatcher() {
  auto& live = TheRegistry().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void LayoutWatcher::Notify(std::uint32_t id, GameObject& object, bool hierarchy) {
  for (LayoutWatcher* w : TheRegistry().live) {
    if (w->id_ == id) {
      w->WatchedObjectChanged(object, hierarchy);
      return;
    }
  }
}

}  // namespace marksman::platform
