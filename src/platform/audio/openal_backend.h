// Sound through OpenAL Soft: one device and context, a pool of AL sources used
// as voices, and one AL buffer per clip, made when the clip is first played and
// freed once no one holds the clip any more.
//
// A long clip (over kStreamSeconds) gets no buffer of its own: its voice
// streams it, a few short buffers queued ahead and refilled from the clip's
// samples every frame, so OpenAL never holds a second copy of a minute of
// sound. A clip made as it plays (the music: clip_stream.h) is streamed the
// same way, whatever its length, its buffers filled from its stream. The
// queue covers about a second: a frame that long would run it dry, and the
// voice then starts again where it ran out. A stream whose writer is behind
// gives nothing until it catches up: the buffers it could not fill wait
// empty, the voice runs dry and waits silent, and plays on from the next
// samples once they are there (nothing is heard twice).
//
// OpenAL has no partial spatial blend and no per-source Doppler level; the
// service hands over a voice that is either 2D or 3D and a velocity already
// scaled for the Doppler level (audio_source.h). The game's effect bypass
// switches are kept by the sources only: no effects are applied.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/clip_stream.h"

namespace marksman::platform {

class OpenAlBackend : public AudioBackend {
 public:
  /// Opens the default device. nullptr, with `error` saying why, when there is none.
  /// `maxVoices` 1..256: AL sources made at most.
  static std::unique_ptr<OpenAlBackend> Open(int maxVoices, std::string& error);
  /// Sends the next device opened to OpenAL Soft's wave writer: the mix goes to
  /// `file` (44.1 kHz stereo WAV, its length written when the device closes)
  /// on the real clock. Call before the process's first OpenAL call, which
  /// reads the settings. False, with `error`, when the settings cannot be written.
  static bool RecordToWave(const std::filesystem::path& file, std::string& error);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  /// Clips longer than this (seconds) are streamed rather than given a buffer.
  static constexpr float kStreamSeconds = 8.0f;
  /// Buffers a streaming voice keeps queued, and seconds in each.
  static constexpr int kStreamBuffers = 4;
  static constexpr float kStreamChunkSeconds = 0.25f;

  const char* Name() const override { return "openal"; }
  VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, float offset) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void SetPaused(VoiceId voice, bool paused) override;
  void Stop(VoiceId voice) override;
  void SetListener(const ListenerParams& listener) override;
  void EndFrame() override;
  int ActiveVoices() const override;

  /// The device's name as OpenAL gives it.
  const std::string& deviceName() const { return deviceName_; }
  /// AL buffers held for clips (tests).
  std::size_t BufferCount() const { return buffers_.size(); }
  /// AL sources made so far (tests).
  std::size_t SourceCount() const { return slots_.size(); }
  /// Voices streaming a long clip now (tests).
  int StreamingVoices() const;
  /// Samples per channel a streaming voice has queued so far, from its start (tests); 0 when not streaming.
  std::size_t StreamedFrames(VoiceId voice);

 private:
  struct Slot {
    unsigned source = 0;
    std::uint16_t generation = 0;
    bool busy = false;
    AudioClipPtr clip;  ///< held while the voice plays, so its buffer stays
    // Streaming (a long clip): the queue's buffers, made once per slot and
    // kept, the next frame of the clip to queue, how much was queued in all,
    // and whether the clip runs round.
    bool streaming = false;
    unsigned queue[kStreamBuffers] = {};
    // Of those, the ones not queued now (a stream that was behind), and the
    // stream a clip made as it plays is read from.
    unsigned spare[kStreamBuffers] = {};
    int spares = 0;
    std::unique_ptr<ClipStream> stream;
    std::size_t cursor = 0;
    std::size_t queued = 0;
    bool loop = false;
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned buffer = 0;
  };

  OpenAlBackend() = default;
  void MakeCurrent() const;
  Slot* Find(VoiceId voice);
  unsigned BufferFor(const AudioClipPtr& clip);
  void Apply(unsigned source, const VoiceParams& params) const;
  void FreeUnusedBuffers();
  bool StartStream(Slot& slot, const AudioClipPtr& clip, float offset, bool loop);
  /// Queues the next stretch of the slot's clip on `buffer`; false at the end
  /// of a clip that does not loop, or when its stream has not written that far.
  bool QueueChunk(Slot& slot, unsigned buffer);
  /// Queues what it can on the slot's spare buffers.
  void QueueSpares(Slot& slot);
  void KeepStreaming(Slot& slot);
  void StopStream(Slot& slot);
  std::vector<std::int16_t> chunk_;  // one stretch on its way to a streaming buffer

  // ALCdevice and ALCcontext; their struct names differ between OpenAL Soft
  // releases, so the header keeps them opaque.
  void* device_ = nullptr;
  void* context_ = nullptr;
  std::string deviceName_;
  bool perSourceDistanceModel_ = false;
  bool sourceRadius_ = false;
  // Where the listener stood at the last SetListener, in OpenAL's frame.
  float listener_[3] = {0.0f, 0.0f, 0.0f};
  std::size_t maxVoices_ = 64;
  std::vector<Slot> slots_;
  std::unordered_map<std::uint64_t, Buffer> buffers_;
  std::uint32_t frames_ = 0;
  bool toldFull_ = false;
  bool toldError_ = false;
};

}  // namespace marksman::platform
