/*
 * Keeps key, axis and pointer reports as state to be polled. Lasting state (held keys, held axis
 * values, the pointer button) sits beside one-frame state (axis movement, the down and up marks),
 * which gathers until EndFrame wipes it, so EndFrame has to come after the readers. Axes live in a
 * vector indexed by id, with a map from name to id.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <cctype>

#include "platform/core/engine.h"

namespace marksman::platform {

InputSystem& Input() { return Engine::Current().input(); }

std::string InputSystem::NormaliseKey(std::string_view key) {
  std::string out(key);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

float InputSystem::GetAxis(std::string_view name) const {
  // Nothing held and nothing moved this frame: every axis reads 0, no name to look up.
  if (heldAxes_ == 0 && !movedThisFrame_) return 0.0f;
  const auto it = axisIds_.find(name);
  return it == axisIds_.end() ? 0.0f : GetAxis(it->second);
}

AxisId InputSystem::ResolveAxis(std::string_view name) {
  if (auto it = axisIds_.find(name); it != axisIds_.end()) return it->second;
  // The new id is the index the next line fills: the first name gets 0, the second 1. Growth can
  // move the vector, so a reference to an Axis must not be kept across this call.
  const auto id = static_cast<AxisId>(axes_.size());
  axes_.emplace_back();
  axisIds_.emplace(std::string(name), id);
  return id;
}

float InputSystem::GetAxis(AxisId id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= axes_.size()) return 0.0f;
  const Axis& a = axes_[static_cast<std::size_t>(id)];
  return a.held + a.delta;
}

void InputSystem::HoldAxis(std::string_view name, float value) {
  float& held = axes_[static_cast<std::size_t>(ResolveAxis(name))].held;
  // Counts changes between zero and non-zero, so it must run before held is overwritten: 0 to 1
  // adds one, 1 to 0.5 adds none, 0.5 to 0 takes one away.
  heldAxes_ += (value != 0.0f ? 1 : 0) - (held != 0.0f ? 1 : 0);
  held = value;
}

void InputSystem::AddAxisDelta(std::string_view name, float delta) {
  axes_[static_cast<std::size_t>(ResolveAxis(name))].delta += delta;
  movedThisFrame_ = true;
}

// Asked every frame for keys nobody presses: no key, no name to lower-case.
bool InputSystem::GetKey(std::string_view key) const {
  return !keysHeld_.empty() && keysHeld_.count(NormaliseKey(key)) > 0;
}
bool InputSystem::GetKeyDown(std::string_view key) const {
  return !keysDown_.empty() && keysDown_.count(NormaliseKey(key)) > 0;
}
bool InputSystem::GetKeyUp(std::string_view key) const {
  return !keysUp_.empty() && keysUp_.count(NormaliseKey(key)) > 0;
}

void InputSystem::PressKey(std::string_view key) {
  std::string k = NormaliseKey(key);
  // Only a key not yet held counts as down, so repeated presses do not mark it again.
  if (keysHeld_.insert(k).second) keysDown_.insert(k);
}

void InputSystem::ReleaseKey(std::string_view key) {
  std::string k = NormaliseKey(key);
  if (keysHeld_.erase(k) > 0) keysUp_.insert(k);
}

void InputSystem::SetPointerHeld(bool held) {
  if (held == pointerHeld_) return;
  pointerHeld_ = held;
  if (held) {
    pointerDown_ = true;
  } else {
    pointerUp_ = true;
  }
}

void InputSystem::EndFrame() {
  if (movedThisFrame_) {
    for (Axis& a : axes_) a.delta = 0.0f;
  }
  movedThisFrame_ = false;
  keysDown_.clear();
  keysUp_.clear();
  pointerDown_ = false;
  pointerUp_ = false;
}

// Held keys and a held pointer read as released until the next EndFrame.
void InputSystem::ReleaseAll() {
  // Held script axes stay: the driver says when to let go of them.
  for (const auto& k : keysHeld_) keysUp_.insert(k);
  keysHeld_.clear();
  if (pointerHeld_) pointerUp_ = true;
  pointerHeld_ = false;
}

}  // namespace marksman::platform
