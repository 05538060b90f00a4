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
  platform::AudioSystem& sound = platform::InstallAudio(engine, audio);
  platform::InstallAppLifecycle(engine);
  // The game's sounds are made now, at start, rather than at the first shot.
  const GameClips& clips = GameClips::Shared();
  // The result screens keep the soft bed; shots and jingles duck the music.
  platform::MusicPlayer& music = sound.music();
  music.SetBed(clips.musicBed);
  for (const GameClips::GunSet& gun : clips.guns) {
    for (const platform::AudioClipPtr& shot : gun.shots) music.DuckUnder(shot, 0.25f);
  }
  music.DuckUnder(clips.explosion, 0.6f);
  music.DuckUnder(clips.success, 1.4f);
  music.DuckUnder(clips.failure, 1.6f);
}

}  // namespace marksman
