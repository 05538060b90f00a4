/*
 * Matches the body model's visibility to the third-person flag late each frame; with no `look` it
 * stays hidden.
 */
#include "platform/fpkit/player_body.h"

#include "platform/fpkit/look_control.h"

namespace marksman::platform {

void PlayerBody::OnLateFrame() {
  GameObject* model = bodyModel.get();
  if (!model) return;
  const bool show = look && look->thirdPerson;
  if (model->activeSelf() != show) model->SetActive(show);
}

}  // namespace marksman::platform
