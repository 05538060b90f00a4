// The drag handle of the touch screen: follows the finger while a drag is on
// and springs back to where it started when the drag ends. Positions are
// window pixels, origin at the bottom left.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace marksman {

class SwipeCamera : public platform::Component {
 public:
  /// Carried; nothing depends on it.
  float Sensitivity = 1.0f;

  /// A drag began; bound to the handle's drag start.
  void Sart_Drag();
  /// The drag ended: the handle goes back to where it started; bound to the drag end.
  void End_Drag();
  bool dragging() const { return On_Drag; }
  glm::vec2 startPosition() const { return Start_Pos; }

  void OnStart() override;
  void OnFrame() override;

 private:
  bool On_Drag = false;
  glm::vec2 Start_Pos{0.0f};
};

}  // namespace marksman
