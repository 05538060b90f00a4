// Weak handles to scene objects and components.
//
// Every Object carries a shared life token that is cleared when the object is
// really destroyed (at the end of the frame its destruction was asked for).
// A Ref keeps the token alive, never the object, so a static reference that
// outlives its scene can still be asked whether its target exists.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/core/assert.h"

namespace marksman::platform {

struct LifeToken {
  bool alive = true;
};

/// Base of everything a Ref can point at. Copies get a fresh identity.
class Object {
 public:
  Object() : token_(std::make_shared<LifeToken>()) {}
  Object(const Object&) : token_(std::make_shared<LifeToken>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { token_->alive = false; }

  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
  /// False once the engine has destroyed the object.
  bool Alive() const { return token_->alive; }

 protected:
  void MarkDestroyed() { token_->alive = false; }

 private:
  std::shared_ptr<LifeToken> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), token_(target ? target->lifeToken() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ptr_(other.ptrUnchecked()), token_(other.token()) {}

  /// True while the target exists (a destroyed component counts as absent).
  bool alive() const { return ptr_ != nullptr && token_ && token_->alive; }
  explicit operator bool() const { return alive(); }

  /// The target, or nullptr once it is gone.
  T* get() const { return alive() ? ptr_ : nullptr; }
  T* operator->() const {
    MK_ASSERT(alive(), "Ref used after its target was destroyed: test alive() first");
    return ptr_;
  }
  T& operator*() const {
    MK_ASSERT(alive(), "Ref used after its target was destroyed: test alive() first");
    return *ptr_;
  }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

  template <class U>
  bool operator==(const Ref<U>& other) const {
    return get() == other.get();
  }
  bool operator==(const T* other) const { return get() == other; }

  T* ptrUnchecked() const { return ptr_; }
  const std::shared_ptr<LifeToken>& token() const { return token_; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace marksman::platform
