// The scripted driver's commands that act through the interface: click,
// press, pointer-down, pointer-up, drag and screenshot, and the dump's
// "active" and "texts" keys.
//
// Presses land where a finger would: at the middle of the control's visible
// part, through the same hit test as a real pointer. When something covers
// the control (a blocker, another panel), the press goes to that instead, as
// it would for a player, and a log line names what it hit. Drag offsets are
// reference pixels of the canvas, x to the right and y upwards.
#pragma once

#include <string>

#include <glm/vec2.hpp>

namespace marksman::platform {

class RectTransform;
class ScriptDriver;
class UiSystem;

void RegisterUiDriverCommands(ScriptDriver& driver);

/// Where the driver presses a control: the middle of its visible part (inside
/// its scroll view's viewport), in window pixels.
glm::vec2 DriverVisiblePoint(const UiSystem& ui, const RectTransform& rt);
/// A control under an active canvas by object name, first in drawing order; nullptr when none.
RectTransform* DriverFindControl(const UiSystem& ui, const std::string& name);

}  // namespace marksman::platform
