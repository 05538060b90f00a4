// Listeners of a widget event (a button's click, a slider's value change,
// a control's pointer down). Every binding records the name of the
// operation it calls, so tools can find the button bound to "Play_Function".
//
//   button.onClick.AddListener("Play_Function", *this, [this] { Play_Function(); });
//
// A binding made with an owner is skipped once the owner is destroyed, so a
// widget that outlives the component it calls never calls into freed memory.
// Listeners may add or remove listeners while the event runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"

namespace marksman::platform {

template <class... Args>
class UiEvent {
 public:
  struct Binding {
    std::string operation;
    std::function<void(Args...)> fn;
    std::shared_ptr<LifeToken> owner;  ///< empty: no owner to outlive
    bool removed = false;
  };

  UiEvent() = default;
  /// Copies get their own bindings (a copied button has its own listeners).
  UiEvent(const UiEvent& other) {
    for (const auto& b : other.bindings_) {
      if (!b->removed) bindings_.push_back(std::make_shared<Binding>(*b));
    }
  }
  UiEvent& operator=(const UiEvent&) = delete;

  void AddListener(std::string operation, std::function<void(Args...)> fn) {
    bindings_.push_back(std::make_shared<Binding>(Binding{std::move(operation), std::move(fn), nullptr, false}));
  }
  void AddListener(std::string operation, const Object& owner, std::function<void(Args...)> fn) {
    bindings_.push_back(
        std::make_shared<Binding>(Binding{std::move(operation), std::move(fn), owner.lifeToken(), false}));
  }
  /// Removes every binding to `operation`.
  void RemoveListener(std::string_view operation) {
    for (auto& b : bindings_) {
      if (b->operation == operation) b->removed = true;
    }
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& b : bindings_) b->removed = true;
    Compact();
  }

  void Invoke(Args... args) {
    ++invoking_;
    // Listeners added while running wait for the next call.
    const std::size_t count = bindings_.size();
    for (std::size_t i = 0; i < count && i < bindings_.size(); ++i) {
      std::shared_ptr<Binding> b = bindings_[i];  // keeps the binding alive if it removes itself
      if (b->removed || !b->fn) continue;
      if (b->owner && !b->owner->alive) continue;
      b->fn(args...);
    }
    --invoking_;
    Compact();
  }

  bool IsBoundTo(std::string_view operation) const {
    for (const auto& b : bindings_) {
      if (!b->removed && b->operation == operation) return true;
    }
    return false;
  }
  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (const auto& b : bindings_) n += b->removed ? 0 : 1;
    return n;
  }
  /// The operation names bound, in the order they run.
  std::vector<std::string> Operations() const {
    std::vector<std::string> out;
    for (const auto& b : bindings_) {
      if (!b->removed) out.push_back(b->operation);
    }
    return out;
  }

 private:
  void Compact() {
    if (invoking_ > 0) return;
    std::erase_if(bindings_, [](const std::shared_ptr<Binding>& b) { return b->removed; });
  }

  std::vector<std::shared_ptr<Binding>> bindings_;
  int invoking_ = 0;
};

using ClickEvent = UiEvent<>;
using ValueEvent = UiEvent<float>;

}  // namespace marksman::platform
