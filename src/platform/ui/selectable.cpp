/*
 * Tracks whether a widget is pressed and eases its tint and scale towards the matching state.
 * Pointer events only set the flag; StepVisual picks the goal from it and hands the tint to the
 * target graphic.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/render/registry.h"

namespace marksman::platform {

void Selectable::OnEnable() { ComponentRegistry<Selectable>::Add(this); }

void Selectable::OnDisable() {
  ComponentRegistry<Selectable>::Remove(this);
  // A button switched off while held comes back up.
  pressed_ = false;
  // Makes the first step after enabling again jump straight to its goal instead of fading from an
  // old tint.
  visualStarted_ = false;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }
void Selectable::OnPointerCancel(const PointerEventData&) { pressed_ = false; }

Graphic* Selectable::ResolveTarget() {
  if (Graphic* g = targetGraphic.get()) return g;
  if (Graphic* g = GetComponent<Graphic>()) {
    // Kept so that later calls skip the component search.
    targetGraphic = g;
    return g;
  }
  return nullptr;
}

void Selectable::StepVisual(float dt) {
  const float scaleBefore = scale_;
  glm::vec4 goal = !interactable ? colors.disabled : pressed_ ? colors.pressed : colors.normal;
  float goalScale = pressed_ && interactable ? colors.pressedScale : 1.0f;
  if (visualStarted_ && tint_ == goal && scale_ == goalScale) {
    // Faded all the way: a step would add nothing.
  } else if (!visualStarted_ || colors.fadeDuration <= 0.0f) {
    tint_ = goal;
    scale_ = goalScale;
    visualStarted_ = true;
  } else {
    // Exponential easing: with a fade of 0.06 and dt of 0.02, k is 1 - e^-1, about 0.63. After the
    // full fade time about 95% of the change is done, whatever the frame rate.
    float k = 1.0f - std::exp(-std::max(dt, 0.0f) * 3.0f / colors.fadeDuration);
    tint_ += (goal - tint_) * k;
    scale_ += (goalScale - scale_) * k;
  }
  if (!(scale_ == scaleBefore)) LayoutWatcher::NoteInputChanged();  // the canvas scales the widget by it
  if (Graphic* g = ResolveTarget()) g->stateTint = tint_;
}

}  // namespace marksman::platform
