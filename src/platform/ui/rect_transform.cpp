/*
 * Writes a widget's placement through the change-reporting setters and converts points between
 * widget, canvas and window space. The conversions use the matrices stored by the last layout, so
 * a new placement shows in them only after the next one. Window pixels are canvas units times the
 * canvas's scale factor, or 1 without a canvas.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace marksman::platform {

void RectTransform::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  SetAnchorMin(anchor);
  SetAnchorMax(anchor);
  SetPivot(anchor);
  SetAnchoredPosition(position);
  SetSizeDelta(size);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  SetAnchorMin({0.0f, 0.0f});
  SetAnchorMax({1.0f, 1.0f});
  SetPivot({0.5f, 0.5f});
  // The anchors span the whole parent, so the size is a negative difference and the offset moves
  // the centre. Margins of 10 left and 30 right in a parent 200 wide give -40 and -10: 160 wide,
  // from 10 to 170.
  SetSizeDelta({-(left + right), -(bottom + top)});
  SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void RectTransform::StretchWidth(float anchorY, float height, float y, float left, float right) {
  SetAnchorMin({0.0f, anchorY});
  SetAnchorMax({1.0f, anchorY});
  SetPivot({0.5f, anchorY});
  SetSizeDelta({-(left + right), height});
  SetAnchoredPosition({(left - right) * 0.5f, y});
}

UiRect RectTransform::CanvasRect() const {
  glm::vec2 corners[4] = {localRect_.min, {localRect_.max.x, localRect_.min.y}, localRect_.max,
                          {localRect_.min.x, localRect_.max.y}};
  UiRect r;
  for (int i = 0; i < 4; ++i) {
    glm::vec2 p = glm::vec2(toCanvas_ * glm::vec3(corners[i], 1.0f));
    if (i == 0) {
      // The first corner seeds the bounds; starting from an empty rectangle would pull in the
      // canvas origin. All four are needed because a turned widget can have its extremes at any of
      // them.
      r.min = r.max = p;
    } else {
      r.min = glm::min(r.min, p);
      r.max = glm::max(r.max, p);
    }
  }
  return r;
}

glm::vec2 RectTransform::CanvasPoint(glm::vec2 fraction) const {
  glm::vec2 local = localRect_.min + localRect_.size() * fraction;
  return glm::vec2(toCanvas_ * glm::vec3(local, 1.0f));
}

glm::vec2 RectTransform::CanvasToLocal(glm::vec2 p) const {
  return glm::vec2(glm::inverse(toCanvas_) * glm::vec3(p, 1.0f));
}

glm::vec2 RectTransform::ScreenCenter() const {
  float scale = canvas_ ? canvas_->ScaleFactor() : 1.0f;
  return CanvasPoint({0.5f, 0.5f}) * scale;
}

glm::vec2 RectTransform::ScreenPosition() const {
  float scale = canvas_ ? canvas_->ScaleFactor() : 1.0f;
  // The pivot is the origin of widget space, so only the matrix's translation matters here.
  return glm::vec2(toCanvas_ * glm::vec3(0.0f, 0.0f, 1.0f)) * scale;
}

void RectTransform::SetScreenPosition(glm::vec2 windowPixels) {
  float scale = canvas_ ? canvas_->ScaleFactor() : 1.0f;
  glm::vec2 canvasPoint = windowPixels / scale;
  // Into the parent's space, then relative to where the anchors put the pivot.
  glm::vec2 inParent = glm::vec2(glm::inverse(parentToCanvas_) * glm::vec3(canvasPoint, 1.0f));
  // The layout adds this offset to the anchors' reference point, so that point is taken off again.
  SetAnchoredPosition(inParent - parentPivotOffset_);
}

GameObject& CreateUiObject(std::string name, GameObject& parent) {
  GameObject& object = Engine::Current().CreateObject(std::move(name), &parent.transform());
  // The new object takes its parent's layer.
  object.SetLayer(parent.layer());
  object.AddComponent<RectTransform>();
  return object;
}

}  // namespace marksman::platform
