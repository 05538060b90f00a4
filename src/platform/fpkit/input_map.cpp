/*
 * Copies the player's keys and axes from the input layer into plain fields. The frame hook calls
 * Refresh, which first brings the cached axis ids up to date and then overwrites every input
 * field, so values written by hand survive only while `manual` is set.
 */
#include "platform/fpkit/input_map.h"

#include "platform/core/engine.h"

namespace marksman::platform {

namespace {

bool Down(const InputSystem& input, const KeyName& key) { return !key.empty() && input.GetKeyDown(key); }
bool Held(const InputSystem& input, const KeyName& key) { return !key.empty() && input.GetKey(key); }

}  // namespace

void InputMap::ResolveAxes(InputSystem& input) {
  const InputBindings& b = bindings;
  ResolvedAxes& r = axes_;
  // The ids hold for one input system and one set of names. A change in either resolves all four
  // again, so an axis renamed during play takes effect at the next Refresh.
  if (r.input == &input && r.fire == b.fireAxis && r.wheel == b.wheelAxis && r.moveX == b.moveXAxis &&
      r.moveY == b.moveYAxis) {
    return;
  }
  r.input = &input;
  r.fire = b.fireAxis;
  r.wheel = b.wheelAxis;
  r.moveX = b.moveXAxis;
  r.moveY = b.moveYAxis;
  r.fireId = input.ResolveAxis(r.fire);
  r.wheelId = input.ResolveAxis(r.wheel);
  r.moveXId = input.ResolveAxis(r.moveX);
  r.moveYId = input.ResolveAxis(r.moveY);
}

void InputMap::Refresh(InputSystem& input) {
  ResolveAxes(input);
  const InputBindings& b = bindings;
  dropPress = Down(input, b.drop);
  padDownPress = Down(input, b.padDown);
  previousPress = Down(input, b.previous);
  padLeftPress = Down(input, b.padLeft);
  nextPress = Down(input, b.next);
  padRightPress = Down(input, b.padRight);
  holsterPress = Down(input, b.holster);
  for (std::size_t i = 0; i < weaponPress.size(); ++i) weaponPress[i] = Down(input, b.weapons[i]);
  meleePress = Down(input, b.melee);
  toggleCameraPress = Down(input, b.toggleCamera);
  toggleCameraHold = Held(input, b.toggleCamera);
  grenadeHold = Held(input, b.grenade);
  // Any nonzero axis value counts as held, a negative one too.
  fireHold = input.GetAxis(axes_.fireId) != 0.0f;
  mouseWheel = input.GetAxis(axes_.wheelId);
  moveX = input.GetAxis(axes_.moveXId);
  moveY = input.GetAxis(axes_.moveYId);
}

void InputMap::OnFrame() {
  if (manual) return;
  Refresh(Engine::Current().input());
}

}  // namespace marksman::platform
