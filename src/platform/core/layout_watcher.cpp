#include "platform/core/layout_watcher.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace marksman::platform {

namespace {

// A handful at most (one canvas service per engine). Each engine's objects
// and watcher live on its game thread, but engines of other threads (tests)
// share the list, so it is locked; a watcher going away waits for a call in
// progress.
struct Registry {
  std::mutex mutex;
  std::uint32_t next = 1;
  std::vector<LayoutWatcher*> live;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

LayoutWatcher::LayoutWatcher() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  id_ = r.next++;
  if (id_ == 0) id_ = r.next++;  // wrapped round
  r.live.push_back(this);
}

LayoutWatcher::~LayoutWatcher() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.live.erase(std::remove(r.live.begin(), r.live.end(), this), r.live.end());
}

void LayoutWatcher::Notify(std::uint32_t id, GameObject& object, bool hierarchy) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (LayoutWatcher* w : r.live) {
    if (w->id_ == id) {
      w->WatchedObjectChanged(object, hierarchy);
      return;
    }
  }
}

}  // namespace marksman::platform
