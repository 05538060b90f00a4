#include "platform/audio/music_player.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"

namespace marksman::platform {

MusicPlayer::~MusicPlayer() {
  for (std::thread& t : makers_) t.join();
}

void MusicPlayer::Hurry(const AudioClipPtr& clip) {
  if (std::find(hurried_.begin(), hurried_.end(), clip->id()) != hurried_.end()) return;
  hurried_.push_back(clip->id());
  // Making a clip twice is impossible (it is made once, by whoever asks
  // first), so this thread and the clips' own never both make it.
  makers_.emplace_back([clip] { clip->Prepare(); });
}

void MusicPlayer::DuckUnder(const AudioClipPtr& clip, float holdSeconds) {
  if (!clip) return;
  duckers_[clip->id()] = std::isfinite(holdSeconds) ? std::max(0.0f, holdSeconds) : 0.0f;
}

void MusicPlayer::NoteOneShot(const AudioClip& clip) {
  auto it = duckers_.find(clip.id());
  if (it == duckers_.end()) return;
  duckHold_ = std::max(duckHold_, std::max(it->second, kDuckAttackSeconds));
}

const AudioClip* MusicPlayer::current() const {
  for (auto it = decks_.rbegin(); it != decks_.rend(); ++it) {
    if (it->target > 0.0f) return it->clip.get();
  }
  return nullptr;
}

float MusicPlayer::currentGain() const {
  for (auto it = decks_.rbegin(); it != decks_.rend(); ++it) {
    if (it->target > 0.0f) return std::sin(it->fade * 1.5707964f) * it->level * duck_;
  }
  return 0.0f;
}

float MusicPlayer::currentTime() const {
  for (auto it = decks_.rbegin(); it != decks_.rend(); ++it) {
    if (it->target > 0.0f) return it->time;
  }
  return 0.0f;
}

void MusicPlayer::Want(AudioBackend& backend, const AudioClipPtr& clip, float level) {
  waiting_ = false;
  Deck* wanted = nullptr;
  for (Deck& d : decks_) {
    if (clip && d.clip == clip) wanted = &d;
  }
  // Not made yet: wait for it rather than stall this frame making it; what
  // plays now plays on meanwhile.
  if (clip && !wanted && !clip->IsReady()) {
    waiting_ = true;
    Hurry(clip);
    return;
  }
  for (Deck& d : decks_) {
    if (&d != wanted) d.target = 0.0f;
  }
  if (!clip) return;
  if (!wanted) {
    if (clip->frames() == 0) return;  // a piece that could not be made stays silent
    Deck d;
    d.clip = clip;
    VoiceParams p;
    p.gain = 0.0f;
    p.loop = true;
    d.voice = backend.Start(clip, p, 0.0f);
    decks_.push_back(std::move(d));
    wanted = &decks_.back();
  }
  wanted->target = 1.0f;
  wanted->level = level;
}

void MusicPlayer::Update(AudioBackend& backend, const std::vector<AudioSource*>& sources, float realSeconds) {
  const float dt = std::isfinite(realSeconds) ? std::max(0.0f, realSeconds) : 0.0f;
  if (pauseWanted_ != paused_) {
    paused_ = pauseWanted_;
    for (Deck& d : decks_) {
      if (d.voice) backend.SetPaused(d.voice, paused_);
    }
  }
  if (paused_) return;
  // The piece of the source that started last.
  AudioClipPtr wish;
  float level = 0.0f;
  std::uint64_t newest = 0;
  bool any = false;
  bool held = false;
  for (const AudioSource* s : sources) {
    AudioClipPtr clip;
    float l = 0.0f;
    std::uint64_t since = 0;
    // A music source the game paused is no reason for the bed: what plays plays on.
    if (s->music() && s->IsPaused()) held = true;
    if (!s->MusicWish(clip, l, since)) continue;
    if (!any || since >= newest) {
      wish = std::move(clip);
      level = l;
      newest = since;
      any = true;
    }
  }
  if (any) {
    silentFor_ = 0.0f;
    lastLevel_ = level;
    Want(backend, wish, level);
  } else if (held) {
    silentFor_ = 0.0f;
  } else {
    silentFor_ += dt;
    const bool keep = silentFor_ < kGraceSeconds;
    if (!keep) Want(backend, bed_, lastLevel_ * std::clamp(bedLevel, 0.0f, 1.0f));
  }

  // The duck: a fast one-pole pull down, a slower one back up.
  const float floor = std::pow(10.0f, -std::clamp(duckDepthDb, 0.0f, 24.0f) / 20.0f);
  const float goal = duckHold_ > 0.0f ? floor : 1.0f;
  const float tau = (goal < duck_ ? kDuckAttackSeconds : kDuckReleaseSeconds) / 3.0f;
  duck_ = goal + (duck_ - goal) * std::exp(-dt / tau);
  duckHold_ = std::max(0.0f, duckHold_ - dt);

  const float step = dt / kCrossfadeSeconds;
  for (Deck& d : decks_) {
    d.fade = d.target > d.fade ? std::min(d.target, d.fade + step) : std::max(d.target, d.fade - step);
    if (d.clip && d.clip->length() > 0.0f) d.time = std::fmod(d.time + dt, d.clip->length());
    VoiceParams p;
    // An equal-power crossfade: the sum of two pieces halfway does not sag.
    p.gain = std::sin(d.fade * 1.5707964f) * d.level * duck_;
    p.loop = true;
    if (d.voice) backend.Update(d.voice, p);
  }
  std::erase_if(decks_, [&backend](const Deck& d) {
    if (d.target > 0.0f || d.fade > 0.0f) return false;
    if (d.voice) backend.Stop(d.voice);
    return true;
  });
}

void MusicPlayer::StopAll(AudioBackend& backend) {
  for (Deck& d : decks_) {
    if (d.voice) backend.Stop(d.voice);
  }
  decks_.clear();
}

}  // namespace marksman::platform
