// An orbit camera steered with the keypad: 8 and 2 zoom, 4 and 6 turn.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace marksman {

class cameraBehaviour : public platform::Component {
 public:
  platform::Ref<platform::GameObject> followThis;  ///< orbit centre and look target
  float radius = 10.0f;       ///< orbit radius; not limited, so it may go below 0
  float angle = 0.0f;         ///< orbit angle in radians
  float runningSpeed = 5.0f;  ///< carried; not read
  float turningSpeed = 5.0f;  ///< radians per second
  float zoomSpeed = 5.0f;     ///< radius units per second
  float yOffset = 5.0f;       ///< carried; not read

  void OnFrame() override;

 private:
  [[maybe_unused]] glm::vec3 velocity{0.0f};  // carried; not read
  std::string UP = "Keypad 8";
  std::string DW = "Keypad 2";
  std::string RI = "Keypad 6";
  std::string LE = "Keypad 4";
};

}  // namespace marksman
