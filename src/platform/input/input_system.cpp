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
  float value = 0.0f;
  if (auto it = held_.find(name); it != held_.end()) value += it->second;
  if (auto it = frameDelta_.find(name); it != frameDelta_.end()) value += it->second;
  return value;
}

void InputSystem::HoldAxis(std::string_view name, float value) {
  if (value == 0.0f) {
    if (auto it = held_.find(name); it != held_.end()) held_.erase(it);
    return;
  }
  if (auto it = held_.find(name); it != held_.end()) {
    it->second = value;
  } else {
    held_.emplace(std::string(name), value);
  }
}

void InputSystem::AddAxisDelta(std::string_view name, float delta) {
  if (auto it = frameDelta_.find(name); it != frameDelta_.end()) {
    it->second += delta;
  } else {
    frameDelta_.emplace(std::string(name), delta);
  }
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
  for (auto& [name, value] : frameDelta_) value = 0.0f;
  keysDown_.clear();
  keysUp_.clear();
  pointerDown_ = false;
  pointerUp_ = false;
}

void InputSystem::ReleaseAll() {
  // Held script axes stay: the driver says when to let go of them.
  for (const auto& k : keysHeld_) keysUp_.insert(k);
  keysHeld_.clear();
  if (pointerHeld_) pointerUp_ = true;
  pointerHeld_ = false;
}

}  // namespace marksman::platform
