/*
 * Recomputes a uniform scale and a centred position each late frame from the parent's size and the
 * object's own unscaled sizeDelta, so one frame's scale never feeds into the next.
 */
#include "platform/ui/fit_in_parent.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

namespace marksman::platform {

void FitInParent::OnLateFrame() {
  auto* rt = GetComponent<RectTransform>();
  GameObject* parent = gameObject().Parent();
  auto* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
  if (!rt || !parentRect) return;
  const glm::vec4 in = glm::max(insets, glm::vec4(0.0f));
  const glm::vec2 room = parentRect->size() - glm::vec2(in.x + in.z, in.y + in.w);
  const glm::vec2 size = rt->sizeDelta();
  if (size.x <= 0.0f || size.y <= 0.0f || room.x <= 0.0f || room.y <= 0.0f) return;  // not laid out yet
  const float scale = std::min({1.0f, room.x / size.x, room.y / size.y});
  // Unequal insets shift the centre by half their difference: 100 on the left alone moves it 50
  // right, and 80 at the top alone moves it 40 down.
  const glm::vec2 centre{(in.x - in.z) * 0.5f, (in.w - in.y) * 0.5f};
  rt->SetAnchorMin(glm::vec2(0.5f));
  rt->SetAnchorMax(glm::vec2(0.5f));
  rt->SetPivot(glm::vec2(0.5f));
  if (rt->anchoredPosition() != centre) rt->SetAnchoredPosition(centre);
  const glm::vec3 want{scale, scale, 1.0f};
  if (transform().LocalScale() != want) transform().SetLocalScale(want);
}

}  // namespace marksman::platform
