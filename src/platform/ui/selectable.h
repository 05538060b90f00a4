// The shared part of buttons, sliders and scrollbars: the interactable
// switch and the colour of their graphic for the normal, pressed and
// disabled states (faded over a few hundredths of a second of real time, so
// it also works while the game is paused).
#pragma once

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

struct StateColors {
  glm::vec4 normal{1.0f};
  glm::vec4 pressed{0.8f, 0.8f, 0.8f, 1.0f};
  glm::vec4 disabled{0.62f, 0.62f, 0.62f, 0.6f};
  /// Seconds of real time a change of state takes.
  float fadeDuration = 0.06f;
  /// The widget shrinks a little while pressed, as a finger pushes it in.
  float pressedScale = 0.95f;
};

class Selectable : public UiBehaviour {
 public:
  /// Takes pointers and acts on them; a widget that is not interactable still
  /// blocks what is below it, and shows its disabled colour.
  bool interactable = true;
  /// The graphic that shows the state; the first graphic on the object when not set.
  Ref<Graphic> targetGraphic;
  StateColors colors;

  bool HandlesPress() const override { return true; }
  /// Interactable, enabled, on an active object.
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  bool pressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerCancel(const PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

  /// Steps the state colour by `realDelta` seconds (the canvas calls it every frame).
  void StepVisual(float realDelta);
  /// Scale the widget is drawn at now (below 1 while pressed).
  float visualScale() const { return scale_; }
  Graphic* ResolveTarget();

 protected:
  bool pressed_ = false;
  glm::vec4 tint_{1.0f};
  float scale_ = 1.0f;
  bool visualStarted_ = false;
};

}  // namespace marksman::platform
