// The base of every component the canvas looks at, so one pass over an
// object's components finds its rectangle, graphic, behaviour and layout.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class Canvas;

enum class UiRole : unsigned char { Rect, Graphic, Behaviour, Mask, Layout, Other };

class UiComponent : public Component {
 public:
  UiComponent() { ++generation_; }
  UiComponent(const UiComponent& other) : Component(other) { ++generation_; }
  ~UiComponent() override { ++generation_; }

  /// Changes whenever a canvas component is made or destroyed anywhere: the
  /// canvas service keeps what it found on each object until this moves.
  static std::uint64_t Generation() { return generation_; }

  virtual UiRole role() const = 0;
  /// Called during layout after the object's rectangle is known and before
  /// its children are placed (sliders and scrollbars move their handles here).
  virtual void BeforeChildrenLayout() {}
  /// True for components whose BeforeChildrenLayout moves their children from
  /// their own state (a slider's value): the canvas calls it every frame, so
  /// that a new value re-lays the handle and nothing else.
  virtual bool MovesChildren() const { return false; }

 private:
  // Components are made and destroyed on the game thread only.
  inline static std::uint64_t generation_ = 0;
};

/// A pointer as a widget sees it.
struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{0.0f};       ///< canvas units, origin bottom left
  glm::vec2 pressPosition{0.0f};  ///< where it went down
  glm::vec2 delta{0.0f};          ///< movement since the last event, canvas units
  Canvas* canvas = nullptr;
  bool dragging = false;
};

/// A component that answers pointers: buttons, sliders, scroll views, touch controls.
class UiBehaviour : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Behaviour; }
  /// Takes presses: down, up and click go to the first such component from the touched object upwards.
  virtual bool HandlesPress() const { return false; }
  /// Takes drags: begin, drag and end go to the first such component from the touched object upwards.
  virtual bool HandlesDrag() const { return false; }
  /// A pointer held on this control still turns the view (a touch pad).
  virtual bool FeedsLookAxes() const { return false; }

  virtual void OnPointerDown(const PointerEventData&) {}
  /// The pointer pressed on this control moved.
  virtual void OnPointerMove(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  /// Released over the control it was pressed on.
  virtual void OnPointerClick(const PointerEventData&) {}
  /// The press was taken over by a drag of another control (a scroll view), or the finger left the game.
  virtual void OnPointerCancel(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
};

}  // namespace marksman::platform
