// The ears of the game: the object carrying this (the main camera) is where
// 3D sounds are heard from. When several are enabled, the last one enabled hears.
#pragma once

#include "platform/core/component.h"

namespace marksman::platform {

class AudioSystem;

class AudioListener : public Component {
 public:
  AudioListener() = default;
  AudioListener(const AudioListener& other) : Component(other) {}
  ~AudioListener() override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioSystem* system_ = nullptr;
};

}  // namespace marksman::platform
