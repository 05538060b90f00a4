/*
 * Keeps the listener registered with the audio service from enabling until it is disabled or
 * destroyed.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"

namespace marksman::platform {

AudioListener::~AudioListener() {
  if (system_) system_->Remove(*this);
}

void AudioListener::OnEnable() {
  system_ = Engine::Current().GetService<AudioSystem>();
  if (system_) system_->Add(*this);
}

void AudioListener::OnDisable() {
  if (system_) system_->Remove(*this);
  // Null here keeps the destructor from removing it again.
  system_ = nullptr;
}

}  // namespace marksman::platform
