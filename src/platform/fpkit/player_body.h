// The visible body of the player: shown while the camera is in third person,
// hidden in first person (the view would be inside it).
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class LookControl;

class PlayerBody : public Component {
 public:
  /// The body's model (its meshes); shown only in third person.
  Ref<GameObject> bodyModel;
  /// Tells whether the camera is in third person.
  Ref<LookControl> look;
  /// Game time at which the camera last came back to first person, seconds.
  float lastFirstPersonTime = 0.0f;

  void OnLateFrame() override;
};

}  // namespace marksman::platform
