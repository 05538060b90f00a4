/*
 * Keeps voices in a fixed table without playing them. Start fills the first free slot and returns
 * its id, which the other voice calls look up; id 0 means refused or free, and a stale id is
 * ignored.
 */
#include "platform/audio/null_audio_backend.h"

#include <algorithm>

namespace marksman::platform {

NullAudioBackend::NullAudioBackend(int maxVoices) {
  // A request for 0 voices gives one slot, and 5000 gives 4096.
  const std::size_t n = static_cast<std::size_t>(std::clamp(maxVoices, 1, 4096));
  voices_.resize(n);
  generations_.assign(n, 0);
}

VoiceId NullAudioBackend::Start(const AudioClipPtr& clip, const VoiceParams& params, float offset) {
  if (!clip) return 0;
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id != 0) continue;
    // Each reuse steps the generation, wrapping from 65535 to 0, so the id of the slot's previous
    // voice fails the comparison in FindMutable.
    generations_[i] = static_cast<std::uint16_t>(generations_[i] + 1);
    Voice& v = voices_[i];
    v.id = PackVoiceId(i, generations_[i]);
    v.clip = clip;
    v.params = params;
    v.offset = offset;
    v.paused = false;
    return v.id;
  }
  return 0;
}

NullAudioBackend::Voice* NullAudioBackend::FindMutable(VoiceId voice) {
  const int slot = VoiceSlot(voice);
  if (slot < 0 || slot >= static_cast<int>(voices_.size())) return nullptr;
  Voice& v = voices_[static_cast<std::size_t>(slot)];
  return v.id == voice ? &v : nullptr;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
  return const_cast<NullAudioBackend*>(this)->FindMutable(voice);
}

void NullAudioBackend::Update(VoiceId voice, const VoiceParams& params) {
  if (Voice* v = FindMutable(voice)) v->params = params;
}

void NullAudioBackend::SetPaused(VoiceId voice, bool paused) {
  if (Voice* v = FindMutable(voice)) v->paused = paused;
}

void NullAudioBackend::Stop(VoiceId voice) {
  Voice* v = FindMutable(voice);
  if (!v) return;
  v->id = 0;
  // Drops this slot's hold on the clip, so a stopped voice does not keep its samples in memory.
  v->clip.reset();
}

int NullAudioBackend::ActiveVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id != 0; }));
}

}  // namespace marksman::platform
