// The menu's start-up bar: fills at a fixed speed when the menu opens,
// covering the menu with its loading panel until the bar is full, then shows
// the main screen. The bar measures time, not work: the menu is covered for
// 100 / Loading_Speed seconds. It sits beside MenuManger.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Slider;
}

namespace marksman {

class MenuLoading : public platform::Component {
 public:
  // Scene values.
  /// Covers the menu while the bar fills; active when the scene opens.
  platform::Ref<platform::GameObject> Loading_Panel;
  /// The bar, 0..100.
  platform::Ref<platform::Slider> Loading_Slider;
  /// Bar units per second of game time, > 0.
  float Loading_Speed = 50.0f;

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace marksman
