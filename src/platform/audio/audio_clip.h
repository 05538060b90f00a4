// A sound: PCM samples, mono or stereo, at one sample rate. Immutable once
// made and shared by every source that plays it.
//
// Clips come from the game's own synthesiser or from WAV data.
// Data that does not make a sound (no samples, no channels, more than two, an
// impossible rate, a sample that is not a number, a broken WAV file) is logged
// once, with the clip's name and what is wrong, and gives no clip (nullptr):
// a source with no clip plays silence.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace marksman::platform {

class AudioClip {
 public:
  /// Samples per second that a clip may have.
  static constexpr int kMinSampleRate = 4000;
  static constexpr int kMaxSampleRate = 192000;

  /// A clip from interleaved 16-bit samples; `channels` 1 or 2. nullptr (logged) when the data is unusable.
  static std::shared_ptr<const AudioClip> FromPcm16(std::string name, std::span<const std::int16_t> samples,
                                                    int channels, int sampleRate);
  /// A clip from interleaved float samples in -1..1 (louder values are clipped).
  static std::shared_ptr<const AudioClip> FromFloat(std::string name, std::span<const float> samples, int channels,
                                                    int sampleRate);
  /// A clip from the bytes of a RIFF WAVE file holding 8- or 16-bit integer or 32-bit float PCM.
  static std::shared_ptr<const AudioClip> DecodeWav(std::string name, std::span<const std::uint8_t> bytes);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  /// Samples per channel.
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  /// Seconds at pitch 1.
  float length() const { return length_; }
  /// Interleaved 16-bit samples.
  const std::vector<std::int16_t>& samples() const { return samples_; }
  /// Unique for the run of the program: back ends key their copies of the samples on it.
  std::uint64_t id() const { return id_; }

 private:
  AudioClip() = default;
  static std::shared_ptr<const AudioClip> Make(std::string name, std::vector<std::int16_t> samples, int channels,
                                               int sampleRate);

  std::string name_;
  int channels_ = 1;
  int sampleRate_ = 22050;
  float length_ = 0.0f;
  std::vector<std::int16_t> samples_;
  std::uint64_t id_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace marksman::platform
