// A sound: PCM samples, mono or stereo, at one sample rate. Immutable once
// made and shared by every source that plays it.
//
// Clips come from the game's own synthesiser or from WAV data. A long one
// may keep no samples at all and be made as it plays (Streamed).
// Data that does not make a sound (no samples, no channels, more than two, an
// impossible rate, a sample that is not a number, a broken WAV file) is logged
// once, with the clip's name and what is wrong, and gives no clip (nullptr):
// a source with no clip plays silence.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/clip_stream.h"

namespace marksman::platform {

class AudioClip {
 public:
  /// Samples per second that a clip may have.
  static constexpr int kMinSampleRate = 4000;
  static constexpr int kMaxSampleRate = 192000;

  /// A clip from interleaved 16-bit samples; `channels` 1 or 2. nullptr (logged) when the data is unusable.
  static std::shared_ptr<const AudioClip> FromPcm16(std::string name, std::span<const std::int16_t> samples,
                                                    int channels, int sampleRate);
  /// The same, taking the samples over rather than copying them (a minute of music is megabytes).
  static std::shared_ptr<const AudioClip> FromPcm16(std::string name, std::vector<std::int16_t>&& samples,
                                                    int channels, int sampleRate);
  /// A clip from interleaved float samples in -1..1 (louder values are clipped).
  static std::shared_ptr<const AudioClip> FromFloat(std::string name, std::span<const float> samples, int channels,
                                                    int sampleRate);
  /// A clip from the bytes of a RIFF WAVE file holding 8- or 16-bit integer or 32-bit float PCM.
  static std::shared_ptr<const AudioClip> DecodeWav(std::string name, std::span<const std::uint8_t> bytes);

  /// A clip whose samples `make` gives the first time anything asks for them
  /// (its shape, length or samples), on whichever thread asks first; others
  /// asking meanwhile wait for it. A `make` that gives no clip leaves it silent
  /// (no samples). The game's own sounds are made this way (game_clips.h).
  static std::shared_ptr<const AudioClip> Deferred(std::string name,
                                                   std::function<std::shared_ptr<const AudioClip>()> make);

  /// Gives a streamed clip's samples from frame `from` on, running round its end.
  using StreamOpener = std::function<std::unique_ptr<ClipStream>(std::size_t from)>;
  /// A clip that keeps no samples: `frames` per channel, made as it plays by
  /// the streams `open` gives (clip_stream.h). samples() is empty; a back end
  /// plays it through OpenStream. nullptr (logged) for an impossible shape.
  static std::shared_ptr<const AudioClip> Streamed(std::string name, std::size_t frames, int channels,
                                                   int sampleRate, StreamOpener open);

  const std::string& name() const { return name_; }
  int channels() const { return Ready().channels_; }
  int sampleRate() const { return Ready().sampleRate_; }
  /// Samples per channel.
  std::size_t frames() const { return Ready().frames_; }
  /// Seconds at pitch 1.
  float length() const { return Ready().length_; }
  /// Interleaved 16-bit samples; none for a streamed clip.
  const std::vector<std::int16_t>& samples() const { return Ready().samples_; }
  /// Made as it plays rather than kept.
  bool streamed() const { return static_cast<bool>(Ready().open_); }
  /// A streamed clip's samples from frame `from` (wrapped into the clip) on,
  /// looping; nullptr for a clip that keeps its samples.
  std::unique_ptr<ClipStream> OpenStream(std::size_t from) const;
  /// Makes a deferred clip's samples now, if nothing has yet.
  void Prepare() const { Ready(); }
  /// The samples are there: asking for them will not wait. Always true for a
  /// clip that is not deferred. Lets the music wait for its piece without
  /// stalling a frame on it.
  bool IsReady() const { return !make_ || isMade_.load(std::memory_order_acquire); }
  /// Has a deferred clip that is not made yet made soon, on a thread kept for
  /// the short sounds somebody is waiting for, and returns at once; the game
  /// thread plays such a clip once IsReady says so instead of making it
  /// itself. Asking again, or for a clip that is made, does nothing. (A piece
  /// of music, seconds to make, is hurried by the music player on a thread
  /// of its own, so no shot queues behind it.)
  static void MakeSoon(const std::shared_ptr<const AudioClip>& clip);
  /// Unique for the run of the program: back ends key their copies of the samples on it.
  std::uint64_t id() const { return id_; }

 private:
  AudioClip() = default;
  static std::shared_ptr<const AudioClip> Make(std::string name, std::vector<std::int16_t> samples, int channels,
                                               int sampleRate);

  const AudioClip& Ready() const {
    if (make_) std::call_once(made_, [this] { MakeNow(); });
    return *this;
  }
  void MakeNow() const;

  std::string name_;
  // A deferred clip's maker; set once at creation, never changed, so reading it needs no lock.
  std::function<std::shared_ptr<const AudioClip>()> make_;
  mutable std::once_flag made_;
  mutable std::atomic<bool> isMade_{false};
  mutable std::atomic<bool> askedSoon_{false};
  // Written once by the maker under made_, read after it.
  mutable int channels_ = 1;
  mutable int sampleRate_ = 22050;
  mutable float length_ = 0.0f;
  mutable std::size_t frames_ = 0;
  mutable std::vector<std::int16_t> samples_;
  mutable StreamOpener open_;
  std::uint64_t id_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace marksman::platform
