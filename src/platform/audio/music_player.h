// The music of the whole run, kept apart from the scenes so that a piece goes
// on through a scene change instead of starting again.
//
// Scenes still say what should play the usual way: an audio source marked
// `music` (AudioSourceDef) that plays a looping clip asks for that piece at
// that volume, and its own clock runs as for any source, but the sound comes
// from here. Every frame the player takes the piece of the most recently
// started of those sources; a new piece crossfades in over the old one, the
// same piece asked for by the next scene plays on where it is. When no source
// asks for any (the result screens stop the game music), the quiet bed takes
// over after a short grace, so a screen is never silent for long.
//
// A piece not made yet (made on the clips' own thread; a piece written as
// it plays, clip_stream.h, is only measured there) is waited for without
// stalling a frame, and faded in once it is there: the first frame never waits for the music. A piece asked for
// before the clips' thread reaches it (a level started straight from the
// command line asks for the levels' piece while the menu's is still being
// made) is made at once on a thread of its own, so it is not queued behind
// clips nobody needs yet.
//
// Loud sounds duck the music: a one-shot of a clip named with DuckUnder pulls
// it down by `duckDepthDb` within about 30 ms and lets it back up over about
// 400 ms once the clip's hold has passed.
//
// Runs on real time, like every source.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"

namespace marksman::platform {

class AudioSource;

class MusicPlayer {
 public:
  MusicPlayer() = default;
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  /// Seconds a crossfade between two pieces takes.
  static constexpr float kCrossfadeSeconds = 1.5f;
  /// Seconds with no piece asked for before the bed comes in (a scene change asks again at once).
  static constexpr float kGraceSeconds = 0.5f;
  /// Seconds the duck takes to pull down (to within a few percent) and to let go.
  static constexpr float kDuckAttackSeconds = 0.03f;
  static constexpr float kDuckReleaseSeconds = 0.4f;

  /// Decibels the music drops under a ducking sound, 0..24. Usually 5.
  float duckDepthDb = 5.0f;
  /// The bed's loudness against the last piece's, 0..1 (0.5: 6 dB under it).
  float bedLevel = 0.5f;

  /// The quiet loop heard while no piece is asked for; none: silence then.
  void SetBed(AudioClipPtr bed) { bed_ = std::move(bed); }
  const AudioClipPtr& bed() const { return bed_; }
  /// One-shots of `clip` duck the music for `holdSeconds` (>= 0) before it comes back up.
  void DuckUnder(const AudioClipPtr& clip, float holdSeconds);
  /// Ducks the music now, as a ducking one-shot does (sources call it as they start one).
  void NoteOneShot(const AudioClip& clip);

  /// Holds every piece where it is (the game in the background) or lets it go on.
  void SetPaused(bool paused) { pauseWanted_ = paused; }
  bool paused() const { return paused_; }

  /// One frame: takes the sources' wishes, moves the fades and hands the voices to `backend`.
  void Update(AudioBackend& backend, const std::vector<AudioSource*>& sources, float realSeconds);
  /// Stops every voice (the audio service closing).
  void StopAll(AudioBackend& backend);

  /// The piece heard now or fading in (the bed included); nullptr when none.
  const AudioClip* current() const;
  /// Its loudness now, fades and duck applied, >= 0.
  float currentGain() const;
  /// Seconds into the current piece, 0 when none.
  float currentTime() const;
  /// The duck's factor now, 1 = not ducked.
  float duckGain() const { return duck_; }
  /// Pieces sounding at once (two during a crossfade).
  int DeckCount() const { return static_cast<int>(decks_.size()); }
  /// Waiting for a piece whose samples are not made yet.
  bool waiting() const { return waiting_; }

 private:
  struct Deck {
    AudioClipPtr clip;
    VoiceId voice = 0;
    float fade = 0.0f;    ///< 0..1, this deck's share
    float target = 1.0f;  ///< where `fade` heads: 1 for the wanted piece, 0 for the ones leaving
    float level = 0.0f;   ///< the asking source's loudness
    float time = 0.0f;    ///< seconds into the clip
  };

  void Want(AudioBackend& backend, const AudioClipPtr& clip, float level);
  void Hurry(const AudioClipPtr& clip);

  std::vector<Deck> decks_;
  AudioClipPtr bed_;
  std::unordered_map<std::uint64_t, float> duckers_;  // clip id -> hold seconds
  float duck_ = 1.0f;
  float duckHold_ = 0.0f;
  float silentFor_ = 0.0f;
  float lastLevel_ = 1.0f;
  bool waiting_ = false;
  bool pauseWanted_ = false;
  bool paused_ = false;
  std::vector<std::uint64_t> hurried_;  // ids of the pieces given a thread of their own
  std::vector<std::thread> makers_;     // those threads; joined when the player goes
};

}  // namespace marksman::platform
