// The player's input state for one frame: which first-person keys were
// pressed or are held, the wheel and the move axes, read once a frame from the
// touch-input layer so every first-person component sees the same values.
//
// Add it before the components that read it (the player body comes first in
// the rig), so its every-frame hook runs first.
#pragma once

#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/input/input_system.h"

namespace marksman::platform {

/// The keys behind each input, by SDL key name. Empty leaves an input unbound.
struct InputBindings {
  KeyName drop = "G";
  KeyName holster = "H";
  KeyName previous = "Q";
  KeyName next = "E";
  KeyName toggleCamera = "V";
  KeyName grenade = "";
  KeyName melee = "";
  // A gamepad's d-pad, mapped onto the numeric keypad on the desktop.
  KeyName padDown = "Keypad 2";
  KeyName padLeft = "Keypad 4";
  KeyName padRight = "Keypad 6";
  /// Weapon keys 1 to 9.
  std::array<KeyName, 9> weapons{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  /// Virtual axes.
  std::string fireAxis = "Fire1";
  std::string wheelAxis = "Mouse Scroll Wheel";
  std::string moveXAxis = "Horizontal";
  std::string moveYAxis = "Vertical";
};

class InputMap : public Component {
 public:
  InputBindings bindings;
  /// When set the component stops reading the input layer and keeps whatever
  /// was written into its fields (tests, scripted rigs).
  bool manual = false;

  // Pressed in this frame.
  bool dropPress = false;
  bool padDownPress = false;
  bool previousPress = false;
  bool padLeftPress = false;
  bool nextPress = false;
  bool padRightPress = false;
  bool holsterPress = false;
  /// weaponPress[0] is weapon key 1, ... weaponPress[8] weapon key 9.
  std::array<bool, 9> weaponPress{};
  bool meleePress = false;
  bool toggleCameraPress = false;

  // Held now.
  bool toggleCameraHold = false;
  bool fireHold = false;
  bool grenadeHold = false;

  /// Wheel movement this frame, notches (positive away from the player).
  float mouseWheel = 0.0f;
  /// Move axes, -1..1 (x right, y forward).
  float moveX = 0.0f;
  float moveY = 0.0f;

  /// Reads this frame's input into the fields.
  void Refresh(InputSystem& input);
  void OnFrame() override;

 private:
  // The axes of `bindings`, resolved when their names change (not every frame).
  struct ResolvedAxes {
    const InputSystem* input = nullptr;
    std::string fire, wheel, moveX, moveY;
    AxisId fireId = -1, wheelId = -1, moveXId = -1, moveYId = -1;
  };
  void ResolveAxes(InputSystem& input);
  ResolvedAxes axes_;
};

}  // namespace marksman::platform
