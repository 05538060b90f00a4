#include "app/engine_services.h"

#include "assets/game_clips.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/device/app_lifecycle.h"
#include "platform/nav/navigation_service.h"
#include "platform/physics/physics_world.h"

namespace marksman {

void InstallServices(platform::Engine& engine, const std::filesystem::path& recordAudioTo) {
  // Navigation first, so the physics update sees agents where they just moved.
  platform::InstallNavigation(engine);
  platform::InstallPhysics(engine);
  platform::InstallAnimation(engine);
  platform::AudioDef audio;
  audio.recordTo = recordAudioTo;
  platform::InstallAudio(engine, audio);
  platform::InstallAppLifecycle(engine);
  // The game's sounds are made now, at start, rather than at the first shot.
  GameClips::Shared();
}

}  // namespace marksman
