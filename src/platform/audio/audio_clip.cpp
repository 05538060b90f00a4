/*
 * Makes clips from samples in memory, from a function that is run later, or from an opener that
 * supplies a stream. Samples in memory pass from DecodeWav or the caller through FromFloat or
 * FromPcm16, where their shape is checked, and end in Make. A deferred clip starts without a shape
 * and is filled in by MakeNow, which publishes the result through an atomic flag; MakeSoon hands
 * such a clip to a background thread. Input that is refused is logged and gives a null pointer.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/core/log.h"

namespace marksman::platform {

namespace {

// Relaxed increments are enough: an id has to be unique but orders no other data.
std::atomic<std::uint64_t> gNextClipId{1};

// Returns false so that a check can log and fail in one statement; callers that return a pointer
// ignore the result.
bool Refuse(const std::string& name, const std::string& why) {
  LogError("audio clip \"" + name + "\": " + why + "; it stays silent");
  return false;
}

// Channels are tested first because the evenness test divides by them. Three samples in two
// channels are refused, as the last frame would be half empty.
bool CheckShape(const std::string& name, std::size_t sampleCount, int channels, int sampleRate) {
  if (channels < 1 || channels > 2) {
    return Refuse(name, std::to_string(channels) + " channels, must be 1 or 2");
  }
  if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
    return Refuse(name, "sample rate " + std::to_string(sampleRate) + " Hz is outside " +
                            std::to_string(AudioClip::kMinSampleRate) + ".." +
                            std::to_string(AudioClip::kMaxSampleRate));
  }
  if (sampleCount == 0) return Refuse(name, "no samples");
  if (sampleCount % static_cast<std::size_t>(channels) != 0) {
    return Refuse(name, std::to_string(sampleCount) + " samples do not fill " + std::to_string(channels) +
                            " channels evenly");
  }
  return true;
}

// One thread that makes the clips somebody is already waiting for, so they
// do not queue behind the ones nobody needs yet; it makes what it was asked
// for before the program ends.
class UrgentMaker {
 public:
  UrgentMaker() : thread_([this] { Run(); }) {}
  ~UrgentMaker() {
    {
      // Set under the mutex, so the thread cannot test the old value and then fall asleep after
      // the notification has passed.
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Ask(std::shared_ptr<const AudioClip> clip) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(clip));
    }
    // Notifies after unlocking, so the woken thread does not run straight into a held mutex.
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::shared_ptr<const AudioClip> clip;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // After the wait, an empty queue means stop_ is set. With two clips still queued at
        // shutdown, the loop goes round twice more before it ends, and the destructor's join waits
        // for that.
        if (queue_.empty()) return;
        clip = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock, so Ask never waits for a clip to be made. The local pointer keeps
      // the clip alive meanwhile.
      clip->Prepare();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<const AudioClip>> queue_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

// Reads little-endian bytes one at a time, whatever the host's byte order or the pointer's
// alignment: 44 AC 00 00 in hex gives 44100. The caller must know that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Checks nothing itself and divides by both channels and rate, so callers run CheckShape first.
// 88200 samples in 2 channels at 44100 Hz give 44100 frames and a length of 1 second.
std::shared_ptr<const AudioClip> AudioClip::Make(std::string name, std::vector<std::int16_t> samples, int channels,
                                                 int sampleRate) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sampleRate_ = sampleRate;
  clip->samples_ = std::move(samples);
  clip->frames_ = clip->samples_.size() / static_cast<std::size_t>(channels);
  clip->length_ = static_cast<float>(static_cast<double>(clip->frames()) / sampleRate);
  clip->id_ = gNextClipId.fetch_add(1, std::memory_order_relaxed);
  return clip;
}

// Only stores the function; the channels, rate and length are not known until MakeNow has run it.
std::shared_ptr<const AudioClip> AudioClip::Deferred(std::string name,
                                                     std::function<std::shared_ptr<const AudioClip>()> make) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->make_ = std::move(make);
  clip->id_ = gNextClipId.fetch_add(1, std::memory_order_relaxed);
  return clip;
}

void AudioClip::MakeNow() const {
  std::shared_ptr<const AudioClip> made = make_();
  if (made) {  // else logged by the maker; the clip stays silent
    channels_ = made->channels();
    sampleRate_ = made->sampleRate();
    length_ = made->length();
    frames_ = made->frames();
    // The maker may return a streamed clip, in which case the opener is what carries the sound.
    open_ = made->open_;
    // The maker's clip goes with this call: held by nobody else, its samples
    // are taken over rather than copied, so a piece of music is never in
    // memory twice.
    if (made.use_count() == 1) {
      // This moves although `made` points to const, because samples_ is mutable; otherwise it
      // would quietly become a copy.
      samples_ = std::move(made->samples_);
    } else {
      // Someone else, such as the maker itself, still holds the clip, so its samples must stay
      // intact.
      samples_ = made->samples();
    }
  }
  // Set last, and also when the maker gave nothing. A thread that reads true with acquire ordering
  // also sees the fields written above.
  isMade_.store(true, std::memory_order_release);
}

std::shared_ptr<const AudioClip> AudioClip::Streamed(std::string name, std::size_t frames, int channels,
                                                     int sampleRate, StreamOpener open) {
  if (!open) {
    Refuse(name, "nothing writes its samples");
    return nullptr;
  }
  // The clamp keeps a negative channel count from turning into a huge unsigned one; CheckShape
  // still refuses it by its channel test.
  if (!CheckShape(name, frames * static_cast<std::size_t>(std::max(channels, 0)), channels, sampleRate)) {
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sampleRate_ = sampleRate;
  clip->frames_ = frames;
  clip->length_ = static_cast<float>(static_cast<double>(frames) / sampleRate);
  clip->open_ = std::move(open);
  clip->id_ = gNextClipId.fetch_add(1, std::memory_order_relaxed);
  return clip;
}

std::unique_ptr<ClipStream> AudioClip::OpenStream(std::size_t from) const {
  // Goes through Ready() first, since a deferred clip has no opener or frame count before it is
  // made.
  const AudioClip& c = Ready();
  if (!c.open_ || c.frames_ == 0) return nullptr;
  // Wraps the start into the clip: with 1000 frames, 2300 starts at 300 and 1000 at 0. The zero
  // test above protects this division.
  return c.open_(from % c.frames_);
}

void AudioClip::MakeSoon(const std::shared_ptr<const AudioClip>& clip) {
  // The exchange lets only the first caller through, so a clip is queued at most once even when
  // several threads ask together.
  if (!clip || clip->IsReady() || clip->askedSoon_.exchange(true)) return;
  // Created on the first request, so the thread does not exist until a clip is wanted; its
  // destructor joins it at program exit.
  static UrgentMaker maker;
  maker.Ask(clip);
}

std::shared_ptr<const AudioClip> AudioClip::FromPcm16(std::string name, std::span<const std::int16_t> samples,
                                                      int channels, int sampleRate) {
  if (!CheckShape(name, samples.size(), channels, sampleRate)) return nullptr;
  return Make(std::move(name), std::vector<std::int16_t>(samples.begin(), samples.end()), channels, sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::FromPcm16(std::string name, std::vector<std::int16_t>&& samples,
                                                      int channels, int sampleRate) {
  // Checked before the move, so a refused vector is left as the caller had it.
  if (!CheckShape(name, samples.size(), channels, sampleRate)) return nullptr;
  return Make(std::move(name), std::move(samples), channels, sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::FromFloat(std::string name, std::span<const float> samples, int channels,
                                                      int sampleRate) {
  if (!CheckShape(name, samples.size(), channels, sampleRate)) return nullptr;
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float s = samples[i];
    // Comes before the clamp, which would let a NaN through. Infinities are refused too, and one
    // bad sample refuses the whole clip.
    if (!std::isfinite(s)) {
      Refuse(name, "sample " + std::to_string(i) + " is not a number");
      return nullptr;
    }
    // Clamping first keeps the result within 16 bits: 1.5 becomes 32767, -1 becomes -32767 and 0.5
    // becomes 16384.
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
  }
  return Make(std::move(name), std::move(pcm), channels, sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::DecodeWav(std::string name, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    Refuse(name, "not a RIFF WAVE file");
    return nullptr;
  }
  int format = 0, channels = 0, sampleRate = 0, bits = 0;
  bool haveFormat = false;
  const std::uint8_t* pcm = nullptr;
  std::size_t pcmBytes = 0;
  std::size_t at = 12;
  // Ensures that a whole chunk header can be read and that `room` below cannot wrap under zero.
  while (at + 8 <= size) {
    const std::uint32_t chunk = ReadU32(data + at + 4);
    const std::uint8_t* body = data + at + 8;
    const std::size_t room = size - at - 8;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (chunk < 16 || chunk > room) {
        Refuse(name, "format chunk is cut short");
        return nullptr;
      }
      format = ReadU16(body);
      channels = ReadU16(body + 2);
      // The cap keeps the value positive as an int, so CheckShape judges a large number rather
      // than a negative one.
      sampleRate = static_cast<int>(std::min<std::uint32_t>(ReadU32(body + 4), 1u << 30));
      bits = ReadU16(body + 14);
      // WAVE_FORMAT_EXTENSIBLE keeps the real format in its sub-format.
      if (format == 0xFFFE && chunk >= 26) format = ReadU16(body + 24);
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      pcm = body;
      // A data chunk longer than the file is read as far as the file goes.
      pcmBytes = std::min<std::size_t>(chunk, room);
    }
    // Chunks are padded to an even size: one of 5 bytes moves on by 8 + 5 + 1 = 14. Unknown chunks
    // are skipped this way, and a size beyond the file ends the loop.
    at += 8 + static_cast<std::size_t>(chunk) + (chunk & 1u);
  }
  // Judged after the whole walk, so the format chunk may also follow the data.
  if (!haveFormat) {
    Refuse(name, "no format chunk");
    return nullptr;
  }
  if (!pcm) {
    Refuse(name, "no data chunk");
    return nullptr;
  }
  const bool pcmInt = format == 1 && (bits == 8 || bits == 16);
  const bool pcmFloat = format == 3 && bits == 32;
  if (!pcmInt && !pcmFloat) {
    Refuse(name, "format " + std::to_string(format) + " with " + std::to_string(bits) +
                     "-bit samples is not 8/16-bit integer or 32-bit float PCM");
    return nullptr;
  }
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  // A partial sample at the end is dropped: 7 bytes of 16-bit data give 3 samples, which
  // CheckShape then refuses if the clip is stereo.
  const std::size_t count = pcmBytes / width;
  if (pcmFloat) {
    std::vector<float> f(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t u = ReadU32(pcm + i * 4);
      // Copies the bits unchanged into the float; a pointer cast would break the aliasing rules.
      std::memcpy(&f[i], &u, 4);
    }
    return FromFloat(std::move(name), f, channels, sampleRate);
  }
  std::vector<std::int16_t> s(count);
  for (std::size_t i = 0; i < count; ++i) {
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    s[i] = bits == 8 ? static_cast<std::int16_t>((int(pcm[i]) - 128) * 256)
                     : static_cast<std::int16_t>(ReadU16(pcm + i * 2));
  }
  return FromPcm16(std::move(name), s, channels, sampleRate);
}

}  // namespace marksman::platform
