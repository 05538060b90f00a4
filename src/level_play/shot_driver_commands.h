// The scripted driver's commands for aiming and shooting, and the "shot"
// section of its dumps:
//
//   aim NAME     turns the player's view so that its centre is on the named object
//   aim-next     turns the view onto the nearest target that can still score and
//                that the player can see (people included, at the middle of
//                their body); with none left it does nothing
//   fire S       presses the fire control (the canvas object kFireControlName) at
//                its middle, holds it S seconds of real time, then lifts; where the
//                control is inactive or covered the press reaches nothing (logged)
//
// The dump's "shot" key holds the firing control's and the weapon's state:
// BULLETSLeft, fireReady, fireCanceled, slot, magazine, zoomed, fieldOfView,
// yaw, pitch and targetsLeft. The "guns" key holds the gun panel's: side
// ("shotgun" or "sniper"), panelOpen, shopOpen, infoOpen, locked (positions
// of the level's row still locked), tick (the slot whose tick shows, -1 for
// none) and slot (the current weapon's).
#pragma once

#include <vector>

namespace marksman::platform {
class GameObject;
class ScriptDriver;
}  // namespace marksman::platform

namespace marksman {

/// Object name of the fire control on the game scene's canvas.
inline constexpr const char* kFireControlName = "FireButton";

/// Registers aim, aim-next and fire, and the "shot" and "guns" dump sections.
void RegisterShotDriverCommands(platform::ScriptDriver& driver);

/// The targets of the level that can still score: active, with a collider in the
/// world; and the people (NPCs) not yet brought down, whose points sit on a child.
std::vector<platform::GameObject*> TargetsThatCanScore();

}  // namespace marksman
