// A scene object: name, tag, layer, active state, a transform and components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/layout_watcher.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace marksman::platform {

class Component;
class Scene;

using ComponentCloner = Component& (*)(const Component& source, GameObject& target);

inline constexpr unsigned char kHookFrame = 1;
inline constexpr unsigned char kHookLateFrame = 2;
inline constexpr unsigned char kHookPhysicsStep = 4;

/// The per-frame hooks of `T` that may do something: all but those `T`
/// plainly takes from Component unchanged (when that cannot be told, for
/// instance a hook declared private, the hook counts, so it is called).
template <class T>
constexpr unsigned char HookMask() {
  using Hook = void (Component::*)();
  constexpr bool plainFrame = requires { requires std::is_same_v<decltype(&T::OnFrame), Hook>; };
  constexpr bool plainLate = requires { requires std::is_same_v<decltype(&T::OnLateFrame), Hook>; };
  constexpr bool plainStep = requires { requires std::is_same_v<decltype(&T::OnPhysicsStep), Hook>; };
  return static_cast<unsigned char>((plainFrame ? 0 : kHookFrame) | (plainLate ? 0 : kHookLateFrame) |
                                    (plainStep ? 0 : kHookPhysicsStep));
}

class GameObject : public Object {
 public:
  GameObject(std::string name, Scene* scene);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics layer, 0..31.
  int layer() const { return layer_; }
  void SetLayer(int layer);
  /// Counts changes of any object's layer, so a query answered from a cache
  /// (physics) can tell that what a layer mask lets through may differ now.
  static std::uint64_t LayerChanges() { return layerChanges_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  /// Destroy() was called and the object goes at the end of the frame.
  bool destroyRequested() const { return destroyRequested_; }

  /// Child object by index or by name (or path "a/b"); nullptr if none.
  GameObject* Child(int index) const;
  GameObject* Child(std::string_view path) const;
  GameObject* Parent() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// This object, then its children depth first; inactive ones only on request.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// This object, then its parents.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// The canvas service that lays this object out (a LayoutWatcher id, 0 for
  /// none) and the object's place in its list; changes layout cannot read from
  /// the fields are reported to it.
  void WatchLayout(std::uint32_t watcher, int node) {
    layoutWatcher_ = watcher;
    layoutNode_ = node;
    transform_.layoutWatched_ = watcher != 0;
  }
  std::uint32_t layoutWatcher() const { return layoutWatcher_; }
  int layoutNode() const { return layoutNode_; }
  /// Tells the watcher, if any, that this object changed (see LayoutWatcher).
  void NoteLayoutChange(bool hierarchy) {
    if (layoutWatcher_ != 0) LayoutWatcher::Notify(layoutWatcher_, *this, hierarchy);
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;

  Component& AttachComponent(std::unique_ptr<Component> component, ComponentCloner cloner);
  void OnParentChanged();
  void RefreshActiveInHierarchy();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  static inline std::uint64_t layerChanges_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  std::uint32_t layoutWatcher_ = 0;
  int layoutNode_ = -1;
  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<ComponentCloner> cloners_;
};

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  component->hooks_ = HookMask<T>();
  T& ref = *component;
  ComponentCloner cloner = nullptr;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& source, GameObject& target) -> Component& {
      return target.AddComponent<T>(static_cast<const T&>(source));
    };
  }
  AttachComponent(std::move(component), cloner);
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (Transform* child : transform_.Children()) {
    child->gameObject().CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent()) {
    if (T* found = t->gameObject().GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace marksman::platform
