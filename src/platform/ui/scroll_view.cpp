#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/render/registry.h"

namespace marksman::platform {

void ScrollView::OnEnable() { ComponentRegistry<ScrollView>::Add(this); }
void ScrollView::OnDisable() {
  ComponentRegistry<ScrollView>::Remove(this);
  dragging_ = false;
  velocity_ = glm::vec2(0.0f);
}

UiRect ScrollView::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v->CanvasRect();
  if (auto* own = GetComponent<RectTransform>()) return own->CanvasRect();
  return {};
}

glm::vec2 ScrollView::MoveContent(glm::vec2 delta, bool anyAxis) {
  RectTransform* c = content.get();
  if (!c) return glm::vec2(0.0f);
  if (!horizontal && !anyAxis) delta.x = 0.0f;
  if (!vertical && !anyAxis) delta.y = 0.0f;
  if (delta == glm::vec2(0.0f)) return delta;
  c->SetAnchoredPosition(c->anchoredPosition() + delta);
  moved_ = true;
  return delta;
}

// How far the content is pulled past its ends (positive: it should move up or right to return).
glm::vec2 ScrollView::Overshoot(const UiRect& cr, const UiRect& vr) const {
  glm::vec2 o(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    float cmin = cr.min[axis];
    float cmax = cr.max[axis];
    float vmin = vr.min[axis];
    float vmax = vr.max[axis];
    if (cmax - cmin <= vmax - vmin) {
      // Smaller than the view: it rests at the top (vertical) or the left (horizontal).
      o[axis] = axis == 1 ? vmax - cmax : vmin - cmin;
    } else if (cmin > vmin) {
      o[axis] = vmin - cmin;
    } else if (cmax < vmax) {
      o[axis] = vmax - cmax;
    }
  }
  return o;
}

float ScrollView::verticalNormalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return 0.0f;
  UiRect cr = c->CanvasRect();
  UiRect vr = ViewRect();
  float hidden = cr.height() - vr.height();
  if (hidden <= 0.0f) return 1.0f;
  return std::clamp((vr.min.y - cr.min.y) / hidden, 0.0f, 1.0f);
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
  RectTransform* c = content.get();
  if (!c || std::isnan(v)) return;
  UiRect cr = c->CanvasRect();
  UiRect vr = ViewRect();
  float hidden = cr.height() - vr.height();
  if (hidden <= 0.0f) return;
  float wantMin = vr.min.y - std::clamp(v, 0.0f, 1.0f) * hidden;
  MoveContent({0.0f, wantMin - cr.min.y}, true);
  velocity_.y = 0.0f;
}

float ScrollView::horizontalNormalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return 0.0f;
  UiRect cr = c->CanvasRect();
  UiRect vr = ViewRect();
  float hidden = cr.width() - vr.width();
  if (hidden <= 0.0f) return 0.0f;
  return std::clamp((vr.min.x - cr.min.x) / hidden, 0.0f, 1.0f);
}

void ScrollView::SetHorizontalNormalizedPosition(float h) {
  RectTransform* c = content.get();
  if (!c || std::isnan(h)) return;
  UiRect cr = c->CanvasRect();
  UiRect vr = ViewRect();
  float hidden = cr.width() - vr.width();
  if (hidden <= 0.0f) return;
  float wantMin = vr.min.x - std::clamp(h, 0.0f, 1.0f) * hidden;
  MoveContent({wantMin - cr.min.x, 0.0f}, true);
  velocity_.x = 0.0f;
}

void ScrollView::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  velocity_ = glm::vec2(0.0f);
}

void ScrollView::OnDrag(const PointerEventData& e) {
  if (!dragging_) return;
  // Applied in Sync, where the overshoot is known, so the edge can resist.
  pendingDrag_ += e.delta;
}

void ScrollView::OnEndDrag(const PointerEventData&) { dragging_ = false; }
void ScrollView::OnPointerCancel(const PointerEventData&) { dragging_ = false; }

void ScrollView::Scroll(float steps) {
  glm::vec2 d(0.0f);
  if (vertical) {
    d.y = -steps * scrollSensitivity;  // wheel up shows what is above
  } else if (horizontal) {
    d.x = steps * scrollSensitivity;
  }
  pendingDrag_ += d;
  velocity_ = glm::vec2(0.0f);
}

bool ScrollView::Sync(float dt) {
  RectTransform* c = content.get();
  moved_ = false;
  if (!c || !c->canvas()) return false;
  Scrollbar* vbar = verticalScrollbar.get();
  Scrollbar* hbar = horizontalScrollbar.get();
  // Someone moved a scrollbar (a finger, or code setting its value): follow it.
  if (vbar && vertical && vbar->value() != lastVertical_ && lastVertical_ >= 0.0f && !dragging_) {
    SetVerticalNormalizedPosition(vbar->value());
  }
  if (hbar && horizontal && hbar->value() != lastHorizontal_ && lastHorizontal_ >= 0.0f && !dragging_) {
    SetHorizontalNormalizedPosition(hbar->value());
  }
  UiRect vr = ViewRect();
  UiRect cr = c->CanvasRect();
  glm::vec2 applied(0.0f);  // moves made since the rectangles were laid out
  if (moved_) {
    // Following the scrollbar comes first; the rest waits for the next layout.
    onValueChanged.Invoke();
    return true;
  }
  if (pendingDrag_ != glm::vec2(0.0f)) {
    glm::vec2 d = pendingDrag_;
    pendingDrag_ = glm::vec2(0.0f);
    glm::vec2 over = Overshoot(cr, vr);
    for (int axis = 0; axis < 2; ++axis) {
      // Past the end the content follows the finger at a fraction of its speed.
      if (movementType == ScrollMovement::Elastic && over[axis] != 0.0f && (d[axis] * over[axis] < 0.0f)) {
        float viewLen = std::max(vr.size()[axis], 1.0f);
        d[axis] *= 1.0f / (1.0f + std::abs(over[axis]) * 3.0f / viewLen);
      }
    }
    applied += MoveContent(d);
    if (dt > 0.0f && dragging_) velocity_ = velocity_ * 0.5f + (applied / dt) * 0.5f;
  }
  cr.min += applied;
  cr.max += applied;
  if (!dragging_ && dt > 0.0f) {
    glm::vec2 over = Overshoot(cr, vr);
    glm::vec2 step(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
      bool on = axis == 0 ? horizontal : vertical;
      if (!on) continue;
      if (over[axis] != 0.0f) {
        if (movementType == ScrollMovement::Clamped) {
          step[axis] = over[axis];
        } else {
          // Springs back over about a tenth of a second.
          float k = 1.0f - std::exp(-dt / 0.06f);
          step[axis] = std::abs(over[axis]) < 0.5f ? over[axis] : over[axis] * k;
        }
        velocity_[axis] = 0.0f;
      } else if (inertia && std::abs(velocity_[axis]) > 1.0f) {
        step[axis] = velocity_[axis] * dt;
        velocity_[axis] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
      } else {
        velocity_[axis] = 0.0f;
      }
    }
    MoveContent(step);
  } else if (movementType == ScrollMovement::Clamped || dt <= 0.0f) {
    // Clamped content never rests past its ends; nor does any content between frames
    // (a screenshot or a script looking at it).
    if (movementType == ScrollMovement::Clamped) MoveContent(Overshoot(cr, vr));
  }
  const bool moved = moved_;
  if (moved) onValueChanged.Invoke();
  return moved;
}

}  // namespace marksman::platform

namespace marksman::platform {

bool ScrollView::UpdateScrollbars() {
  RectTransform* c = content.get();
  if (!c) return false;
  bool changed = false;
  UiRect cr = c->CanvasRect();
  UiRect vr = ViewRect();
  auto push = [&](Scrollbar* bar, float viewLen, float contentLen, float value, float& last) {
    if (!bar) return;
    float size = contentLen > 0.0f ? std::clamp(viewLen / contentLen, 0.0f, 1.0f) : 1.0f;
    if (size != bar->size() || value != bar->value()) changed = true;
    bar->SetSize(size);
    bar->SetValueWithoutNotify(value);
    last = bar->value();
  };
  if (vertical) push(verticalScrollbar.get(), vr.height(), cr.height(), verticalNormalizedPosition(), lastVertical_);
  if (horizontal) {
    push(horizontalScrollbar.get(), vr.width(), cr.width(), horizontalNormalizedPosition(), lastHorizontal_);
  }
  return changed;
}

}  // namespace marksman::platform
