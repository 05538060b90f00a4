/*
 * Keeps a scene object's effective active state in step with its own flag and its parent's, and
 * hands new components to the engine. SetActive and OnParentChanged both end in
 * RefreshActiveInHierarchy, which tells the layout watcher and the engine, then walks down the
 * children. Components are owned here; the engine gets a reference.
 */
#include "platform/core/game_object.h"

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() {
  // Sent while the members still exist, as the watcher receives this object by reference.
  NoteLayoutChange(true);
  MarkDestroyed();
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    LogWarning("object \"" + name_ + "\": layer " + std::to_string(layer) + " is outside 0..31, using 0");
    layer = 0;
  }
  // Setting layer 40 on an object already at 0 ends as 0 and counts nothing.
  if (layer != layer_) ++layerChanges_;
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A layout group arranges the children that are active themselves, even under an inactive parent.
  NoteLayoutChange(false);
  RefreshActiveInHierarchy();
}

void GameObject::OnParentChanged() { RefreshActiveInHierarchy(); }

void GameObject::RefreshActiveInHierarchy() {
  const GameObject* parent = Parent();
  bool now = activeSelf_ && (!parent || parent->activeInHierarchy_);
  // An unchanged result ends the walk: under an inactive parent, flipping activeSelf_ leaves this
  // false and the subtree untouched.
  if (now == activeInHierarchy_) return;
  // Stored before the children are visited, since each reads its parent's value.
  activeInHierarchy_ = now;
  NoteLayoutChange(false);
  if (Engine* engine = Engine::TryCurrent()) engine->ObjectActiveChanged(*this);
  // Children follow; copy the list since hooks may re-parent.
  std::vector<Transform*> children = transform_.Children();
  for (Transform* child : children) child->gameObject().RefreshActiveInHierarchy();
}

GameObject* GameObject::Child(int index) const {
  Transform* t = transform_.GetChild(index);
  return t ? &t->gameObject() : nullptr;
}

GameObject* GameObject::Child(std::string_view path) const {
  Transform* t = transform_.Find(path);
  return t ? &t->gameObject() : nullptr;
}

GameObject* GameObject::Parent() const {
  Transform* p = transform_.Parent();
  return p ? &p->gameObject() : nullptr;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, ComponentCloner cloner) {
  Component& ref = *component;
  ref.owner_ = this;
  components_.push_back(std::move(component));
  // Pushed in step with components_, so both lists share an index; null for a type that cannot be
  // copied.
  cloners_.push_back(cloner);
  Engine::Current().AttachComponent(*this, ref);
  return ref;
}

}  // namespace marksman::platform
