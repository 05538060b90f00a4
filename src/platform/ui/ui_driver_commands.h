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

namespace marksman::platform {

class ScriptDriver;

void RegisterUiDriverCommands(ScriptDriver& driver);

}  // namespace marksman::platform
