// A pop for a widget that appears: each time its object is switched on it
// grows from kStartScale past full size and settles back, over kSeconds of
// real time, so a popup lands with a little bounce. Drawing only.
#pragma once

#include "platform/core/component.h"

namespace marksman {

class PopBounce : public platform::Component {
 public:
  static constexpr float kSeconds = 0.28f;
  static constexpr float kStartScale = 0.55f;

  /// The scale at `t` seconds after the widget appeared: kStartScale at 0,
  /// above 1 on the way, exactly 1 from kSeconds on.
  static float ScaleAt(float t);

  void OnEnable() override;
  void OnFrame() override;

 private:
  float age_ = 0.0f;
};

}  // namespace marksman
