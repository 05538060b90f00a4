// Lets the canvas lay out only what changed. The canvas reads most of what
// places a widget from its fields and compares them with what it laid out
// last, once something counted a change to them (NoteInputChanged); what it
// cannot see that way (an object switched on or off, a
// component enabled or disabled, a parent, a child or the object itself gone)
// the objects it watches report here, by the watcher's id, so a watcher that
// is gone is never called.
#pragma once

#include <atomic>
#include <cstdint>

namespace marksman::platform {

class GameObject;

class LayoutWatcher {
 public:
  LayoutWatcher();
  virtual ~LayoutWatcher();
  LayoutWatcher(const LayoutWatcher&) = delete;
  LayoutWatcher& operator=(const LayoutWatcher&) = delete;

  /// Never 0 (0 on an object means "not watched").
  std::uint32_t watcherId() const { return id_; }

  /// `object`'s active state or a component's enabled state changed
  /// (`hierarchy` false), or its parent or children changed or it is being
  /// destroyed (`hierarchy` true: the object may be gone when this returns).
  virtual void WatchedObjectChanged(GameObject& object, bool hierarchy) = 0;

  /// Passes a change to the watcher `id`, if it still exists (the watcher
  /// must not make or destroy watchers from the call).
  static void Notify(std::uint32_t id, GameObject& object, bool hierarchy);

  /// Counts changes to what places a widget that its fields hold (a
  /// rectangle's anchors, pivot, offset or size, a watched object's turn or
  /// scale, a button's pressed scale, a layout group's settings). A canvas that sees the count where it
  /// left it compares none of its widgets. Any thread may count; the count
  /// only grows, so a change counted by another engine costs one comparison.
  static void NoteInputChanged() { inputChanges_.fetch_add(1, std::memory_order_relaxed); }
  static std::uint64_t InputChanges() { return inputChanges_.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<std::uint64_t> inputChanges_{0};
  std::uint32_t id_ = 0;
};

}  // namespace marksman::platform
