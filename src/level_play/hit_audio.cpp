/*
 * Plays hit sounds and the points cue through one non-spatial source on a shared component that
 * Play makes on demand. Play picks the clips and their levels; PlayOnce drops a clip already
 * started in the current frame and reads the saved volume before a start.
 */
#include "level_play/hit_audio.h"

#include <algorithm>

#include "assets/game_clips.h"
#include "platform/audio/audio_source.h"
#include "progress/saved_keys.h"

namespace marksman {

using namespace platform;

Ref<HitAudio> HitAudio::Instance;

void HitAudio::OnCreate() {
  if (!Instance.alive()) Instance = this;
  if (!scoreCue) scoreCue = GameClips::Shared().scoreCue;
  // Beside the player: no distance, no panning, no Doppler.
  if (!GetComponent<AudioSource>()) {
    AudioSourceDef def;
    def.spatialBlend = 0.0f;
    gameObject().AddComponent<AudioSource>(def);
  }
}

void HitAudio::OnDestroy() {
  // A second instance that goes away must not unregister the one in use.
  if (Instance.get() == this) Instance = Ref<HitAudio>();
}

void HitAudio::Play(const AudioClipPtr& hit, bool pointsBooked) {
  if (!hit && !pointsBooked) return;
  // OnCreate is what fills Instance, so it is read again below; if it is still empty, nothing
  // plays.
  if (!Instance.alive()) Engine::Current().CreateObject("HitAudio").AddComponent<HitAudio>();
  HitAudio* player = Instance.get();
  if (!player) return;
  if (hit) player->PlayOnce(hit, kHitLevel);
  // If the cue is the very clip just started as the hit, PlayOnce drops it.
  if (pointsBooked) player->PlayOnce(player->scoreCue, kCueLevel);
}

void HitAudio::PlayOnce(const AudioClipPtr& clip, float level) {
  AudioSource* source = GetComponent<AudioSource>();
  if (!clip || !source) return;
  const std::uint64_t frame = Time::FrameCount();
  if (frame != frame_) {
    frame_ = frame;
    std::fill(std::begin(startedThisFrame_), std::end(startedThisFrame_), nullptr);
  }
  AudioClipPtr* freeSlot = nullptr;
  for (AudioClipPtr& started : startedThisFrame_) {
    if (started == clip) return;
    if (!started && !freeSlot) freeSlot = &started;
  }
  if (!freeSlot) return;  // four kinds of hit in one frame already: more would only be noise
  *freeSlot = clip;
  const KeyValueStore& store = Engine::Current().store();
  source->SetVolume(store.HasKey(keys::kSound) ? store.GetFloat(keys::kSound) : 1.0f);
  source->PlayOneShot(clip, level);
}

}  // namespace marksman
