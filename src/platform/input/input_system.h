// The touch-input layer: virtual axes by name, keys, the pointer and the
// cursor. Back ends (the window's SDL events, the scripted driver) feed it
// between frames; components read it during the frame.
//
// Axes: "Mouse X" and "Mouse Y" are the pointer's movement this frame while a
// finger (or the left button) is down and the canvas has not claimed it, in
// tenths of a reference pixel; "Mouse Scroll Wheel" the wheel this frame;
// "Fire1" the fire control, 0 or 1. A held value (the driver's `axis`) adds
// to what the back ends report.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace marksman::platform {

/// A key by its SDL name ("F", "Escape", "Keypad 8", "F9"); case-insensitive.
using KeyName = std::string;

/// An axis resolved once by name (InputSystem::ResolveAxis): reading it by id
/// looks nothing up, for components that read the same axes every frame.
using AxisId = int;

class InputSystem {
 public:
  float GetAxis(std::string_view name) const;
  /// The id of an axis, made on first use; it stays valid for the life of the
  /// input layer. An axis nobody has held or moved reads 0.
  AxisId ResolveAxis(std::string_view name);
  /// The axis of `id` (held value plus this frame's movement); 0 for an id it never gave.
  float GetAxis(AxisId id) const;
  /// Holds an axis at `value` until changed (0 releases it).
  void HoldAxis(std::string_view name, float value);
  /// Adds to an axis for this frame only (pointer movement, the wheel).
  void AddAxisDelta(std::string_view name, float delta);

  bool GetKey(std::string_view key) const;
  bool GetKeyDown(std::string_view key) const;
  bool GetKeyUp(std::string_view key) const;
  void PressKey(std::string_view key);
  void ReleaseKey(std::string_view key);

  /// Pointer position in window pixels, origin at the bottom left.
  glm::vec2 PointerPosition() const { return pointer_; }
  void SetPointerPosition(glm::vec2 p) { pointer_ = p; }
  bool PointerHeld() const { return pointerHeld_; }
  bool PointerPressedThisFrame() const { return pointerDown_; }
  bool PointerReleasedThisFrame() const { return pointerUp_; }
  void SetPointerHeld(bool held);

  bool cursorLocked() const { return cursorLocked_; }
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  /// Clears what counted only for the frame that just ended.
  void EndFrame();
  /// Lets go of everything (a scene change, focus lost).
  void ReleaseAll();

  static std::string NormaliseKey(std::string_view key);

 private:
  struct Axis {
    float held = 0.0f;   // until changed
    float delta = 0.0f;  // this frame only
  };
  std::map<std::string, AxisId, std::less<>> axisIds_;
  std::vector<Axis> axes_;  // by AxisId
  int heldAxes_ = 0;             // axes held at a value other than 0
  bool movedThisFrame_ = false;  // an axis was moved since the last EndFrame
  std::set<std::string, std::less<>> keysHeld_;
  std::set<std::string, std::less<>> keysDown_;
  std::set<std::string, std::less<>> keysUp_;
  glm::vec2 pointer_{0.0f};
  bool pointerHeld_ = false;
  bool pointerDown_ = false;
  bool pointerUp_ = false;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
};

/// The running engine's input.
InputSystem& Input();

}  // namespace marksman::platform
