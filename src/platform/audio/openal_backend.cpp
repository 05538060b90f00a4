#include "platform/audio/openal_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "platform/core/log.h"

namespace marksman::platform {

namespace {

// Buffers of clips nobody holds any more are freed this often (frames).
constexpr std::uint32_t kBufferSweepFrames = 300;
// A placed source's size against its distance from the listener (see Apply).
constexpr float kSpreadRadius = 1.0f;

ALCdevice* Device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Context(void* p) { return static_cast<ALCcontext*>(p); }

// The game's frame is left handed with +Z forward, OpenAL's right handed with
// -Z forward: mirroring Z maps one onto the other and keeps left and right.
void ToAl(const glm::vec3& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

std::string AlErrorText(ALenum e) {
  switch (e) {
    case AL_INVALID_NAME:
      return "invalid name";
    case AL_INVALID_ENUM:
      return "invalid enum";
    case AL_INVALID_VALUE:
      return "invalid value";
    case AL_INVALID_OPERATION:
      return "invalid operation";
    case AL_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "error " + std::to_string(e);
  }
}

}  // namespace

namespace {

// OpenAL Soft takes its settings from the environment and from the file that
// ALSOFT_CONF names, read once, at the first call into the library.
bool SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  return _putenv_s(name, value.c_str()) == 0;
#else
  return setenv(name, value.c_str(), 1) == 0;
#endif
}

}  // namespace

bool OpenAlBackend::RecordToWave(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const std::filesystem::path wav = std::filesystem::absolute(file, ec);
  if (ec || wav.filename().empty()) {
    error = "not a file name";
    return false;
  }
  const std::string text = wav.string();
  if (text.find_first_of("\n\r") != std::string::npos) {
    error = "the file name holds a line break";
    return false;
  }
  std::filesystem::path settings = wav;
  settings += ".alsoft.conf";
  {
    std::ofstream out(settings, std::ios::trunc);
    out << "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n"
        << "[wave]\nfile=" << text << "\nbformat=false\n";
    if (!out) {
      error = "cannot write " + settings.string();
      return false;
    }
  }
  if (!SetEnvironment("ALSOFT_CONF", settings.string()) || !SetEnvironment("ALSOFT_DRIVERS", "wave")) {
    error = "cannot set OpenAL Soft's settings";
    return false;
  }
  return true;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(int maxVoices, std::string& error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    error = "no sound device could be opened";
    return nullptr;
  }
  // The game applies no effects, so its voices need no sends to effect
  // slots: each of OpenAL Soft's 256 voices would keep room for them (about
  // 0.75 MB in all). The mix is the same without them.
  ALCint attributes[3] = {0, 0, 0};
  if (alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE) {
    attributes[0] = ALC_MAX_AUXILIARY_SENDS;
    attributes[1] = 0;
  }
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    error = "the sound device gave no context";
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
  backend->device_ = device;
  backend->context_ = context;
  backend->maxVoices_ = static_cast<std::size_t>(std::clamp(maxVoices, 1, 256));
  const ALCchar* name = nullptr;
  if (alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT")) name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  backend->deviceName_ = name ? name : "?";
  backend->perSourceDistanceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
  if (backend->perSourceDistanceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
  backend->sourceRadius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS") == AL_TRUE;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(1.0f);
  alSpeedOfSound(343.3f);
  alGetError();
  return backend;
}

OpenAlBackend::~OpenAlBackend() {
  MakeCurrent();
  for (Slot& s : slots_) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
  }
  for (Slot& s : slots_) {
    if (s.queue[0]) alDeleteBuffers(kStreamBuffers, s.queue);
  }
  for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Context(context_));
  alcCloseDevice(Device(device_));
}

void OpenAlBackend::MakeCurrent() const {
  // Cheap, and it keeps two engines of one process (tests) off each other's context.
  if (alcGetCurrentContext() != Context(context_)) alcMakeContextCurrent(Context(context_));
}

OpenAlBackend::Slot* OpenAlBackend::Find(VoiceId voice) {
  const int slot = VoiceSlot(voice);
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  if (!s.busy || PackVoiceId(static_cast<std::size_t>(slot), s.generation) != voice) return nullptr;
  return &s;
}

unsigned OpenAlBackend::BufferFor(const AudioClipPtr& clip) {
  auto it = buffers_.find(clip->id());
  if (it != buffers_.end()) return it->second.buffer;
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  const auto& samples = clip->samples();
  alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)),
               clip->sampleRate());
  const ALenum e = alGetError();
  if (e != AL_NO_ERROR) {
    LogError("audio: OpenAL refused the samples of clip \"" + clip->name() + "\" (" + AlErrorText(e) +
             "); it stays silent");
    if (buffer) alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers_.emplace(clip->id(), Buffer{clip, buffer});
  return buffer;
}

void OpenAlBackend::Apply(unsigned source, const VoiceParams& p) const {
  alSourcef(source, AL_GAIN, std::max(0.0f, p.gain));
  // OpenAL wants a pitch above 0; a source at pitch 0 has its clock stopped anyway.
  alSourcef(source, AL_PITCH, std::max(0.01f, p.pitch));
  alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  float v[3];
  if (!p.spatial) {
    // 2D: at the listener's ears, never attenuated or panned.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (sourceRadius_) alSourcef(source, AL_SOURCE_RADIUS, 0.0f);
    return;
  }
  alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
  ToAl(p.position, v);
  alSourcefv(source, AL_POSITION, v);
  ToAl(p.velocity, v);
  alSourcefv(source, AL_VELOCITY, v);
  alSourcef(source, AL_REFERENCE_DISTANCE, p.minDistance);
  alSourcef(source, AL_MAX_DISTANCE, p.maxDistance);
  alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
  if (sourceRadius_) {
    // A gentle panning law: every placed sound is given a size as large as
    // its distance (a spread of half the circle round the listener), so one
    // off to the side leans into that ear instead of leaving the other silent.
    const float dx = v[0] - listener_[0], dy = v[1] - listener_[1], dz = v[2] - listener_[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    alSourcef(source, AL_SOURCE_RADIUS, kSpreadRadius * distance);
  }
  if (perSourceDistanceModel_) {
    alSourcei(source, AL_DISTANCE_MODEL,
              p.rolloff == AudioRolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
  }
}

VoiceId OpenAlBackend::Start(const AudioClipPtr& clip, const VoiceParams& params, float offset) {
  if (!clip) return 0;
  MakeCurrent();
  std::size_t index = slots_.size();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].busy) {
      index = i;
      break;
    }
  }
  if (index == slots_.size() && slots_.size() < maxVoices_) {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) {
      Slot fresh;
      fresh.source = source;
      slots_.push_back(std::move(fresh));
    } else {
      maxVoices_ = slots_.size();  // the device has no more to give
    }
  }
  if (index == slots_.size()) {
    if (!toldFull_) {
      toldFull_ = true;
      LogWarning("audio: all " + std::to_string(slots_.size()) + " voices are busy; \"" + clip->name() +
                 "\" and other sounds past that are not heard");
    }
    return 0;
  }
  Slot& slot = slots_[index];
  const bool stream = clip->streamed() || clip->length() > kStreamSeconds;
  if (stream) {
    if (!StartStream(slot, clip, offset, params.loop)) {
      StopStream(slot);
      slot.clip.reset();
      return 0;
    }
    Apply(slot.source, params);
    alSourcei(slot.source, AL_LOOPING, AL_FALSE);  // the stream runs round, not the queue
  } else {
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return 0;
    alGetError();
    alSourcei(slot.source, AL_BUFFER, static_cast<ALint>(buffer));
    Apply(slot.source, params);
    alSourcef(slot.source, AL_SEC_OFFSET, std::clamp(offset, 0.0f, std::nextafter(clip->length(), 0.0f)));
  }
  alSourcePlay(slot.source);
  const ALenum e = alGetError();
  if (e != AL_NO_ERROR) {
    if (!toldError_) {
      toldError_ = true;
      LogError("audio: OpenAL could not play \"" + clip->name() + "\" (" + AlErrorText(e) + ")");
    }
    StopStream(slot);
    slot.clip.reset();
    return 0;
  }
  slot.busy = true;
  slot.generation = static_cast<std::uint16_t>(slot.generation + 1);
  slot.clip = clip;
  return PackVoiceId(index, slot.generation);
}

void OpenAlBackend::Update(VoiceId voice, const VoiceParams& params) {
  Slot* s = Find(voice);
  if (!s) return;
  MakeCurrent();
  Apply(s->source, params);
  if (s->streaming) {
    s->loop = params.loop;
    alSourcei(s->source, AL_LOOPING, AL_FALSE);
  }
}

void OpenAlBackend::SetPaused(VoiceId voice, bool paused) {
  Slot* s = Find(voice);
  if (!s) return;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  if (paused && state == AL_PLAYING) alSourcePause(s->source);
  // Only a paused voice is resumed: playing one that ran out would start it over.
  if (!paused && state == AL_PAUSED) alSourcePlay(s->source);
}

void OpenAlBackend::Stop(VoiceId voice) {
  Slot* s = Find(voice);
  if (!s) return;
  MakeCurrent();
  StopStream(*s);
  s->busy = false;
  s->clip.reset();
}

void OpenAlBackend::StopStream(Slot& slot) {
  alSourceStop(slot.source);
  alSourcei(slot.source, AL_BUFFER, 0);  // lets go of a stream's queue too; its buffers are kept for the next
  slot.streaming = false;
  slot.stream.reset();  // its writer drops it on its next turn: nothing waits here
}

bool OpenAlBackend::StartStream(Slot& slot, const AudioClipPtr& clip, float offset, bool loop) {
  alGetError();
  if (!slot.queue[0]) {
    alGenBuffers(kStreamBuffers, slot.queue);
    if (alGetError() != AL_NO_ERROR) {
      std::fill(std::begin(slot.queue), std::end(slot.queue), 0u);
      LogError("audio: OpenAL gave no buffers to stream \"" + clip->name() + "\"; it stays silent");
      return false;
    }
  }
  alSourcei(slot.source, AL_BUFFER, 0);
  slot.clip = clip;
  slot.streaming = true;
  slot.loop = loop;
  const std::size_t frames = clip->frames();
  const double at = std::isfinite(offset) ? std::max(0.0, static_cast<double>(offset)) : 0.0;
  slot.cursor = std::min(frames - 1, static_cast<std::size_t>(at * clip->sampleRate()));
  slot.queued = 0;
  slot.stream = clip->streamed() ? clip->OpenStream(slot.cursor) : nullptr;
  if (clip->streamed() && !slot.stream) return false;
  std::copy(std::begin(slot.queue), std::end(slot.queue), slot.spare);
  slot.spares = kStreamBuffers;
  QueueSpares(slot);
  return alGetError() == AL_NO_ERROR;
}

bool OpenAlBackend::QueueChunk(Slot& slot, unsigned buffer) {
  const AudioClip& clip = *slot.clip;
  const std::size_t frames = clip.frames();
  const auto channels = static_cast<std::size_t>(clip.channels());
  const std::size_t want =
      std::max<std::size_t>(1, static_cast<std::size_t>(kStreamChunkSeconds * static_cast<float>(clip.sampleRate())));
  // Reserved once, for the longest stretch: a steady frame allocates nothing.
  if (chunk_.capacity() < want * 2) chunk_.reserve(want * 2);
  chunk_.clear();
  if (slot.stream) {
    // The stream runs round by itself; only a clip that does not loop stops at its end.
    const std::size_t take = slot.loop ? want : std::min(want, frames - std::min(frames, slot.cursor));
    if (take == 0) return false;
    chunk_.resize(take * channels);
    if (!slot.stream->Read(chunk_)) return false;  // not written yet: tried again next frame
    slot.cursor = slot.loop ? (slot.cursor + take) % frames : slot.cursor + take;
  } else {
    const std::vector<std::int16_t>& samples = clip.samples();
    while (chunk_.size() < want * channels) {
      if (slot.cursor >= frames) {
        if (!slot.loop) break;
        slot.cursor = 0;
      }
      const std::size_t take = std::min(frames - slot.cursor, want - chunk_.size() / channels);
      const auto from = samples.begin() + static_cast<std::ptrdiff_t>(slot.cursor * channels);
      chunk_.insert(chunk_.end(), from, from + static_cast<std::ptrdiff_t>(take * channels));
      slot.cursor += take;
    }
  }
  if (chunk_.empty()) return false;
  const ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  const ALuint b = buffer;
  alBufferData(b, format, chunk_.data(), static_cast<ALsizei>(chunk_.size() * sizeof(std::int16_t)),
               clip.sampleRate());
  alSourceQueueBuffers(slot.source, 1, &b);
  slot.queued += chunk_.size() / channels;
  return true;
}

void OpenAlBackend::QueueSpares(Slot& slot) {
  while (slot.spares > 0 && QueueChunk(slot, slot.spare[slot.spares - 1])) --slot.spares;
}

void OpenAlBackend::KeepStreaming(Slot& slot) {
  ALint processed = 0;
  alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0 && slot.spares < kStreamBuffers; --processed) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(slot.source, 1, &buffer);
    slot.spare[slot.spares++] = buffer;  // any buffer takes the next stretch
  }
  QueueSpares(slot);  // at the end of a clip that does not loop, they stay out
  ALint state = AL_STOPPED;
  ALint queued = 0;
  alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
  alGetSourcei(slot.source, AL_BUFFERS_QUEUED, &queued);
  // Ran dry in a frame longer than the queue, or waited for its stream: on
  // from where it stopped.
  if (state == AL_STOPPED && queued > 0) alSourcePlay(slot.source);
}

int OpenAlBackend::StreamingVoices() const {
  return static_cast<int>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy && s.streaming; }));
}

std::size_t OpenAlBackend::StreamedFrames(VoiceId voice) {
  const Slot* s = Find(voice);
  return s && s->streaming ? s->queued : 0;
}

void OpenAlBackend::SetListener(const ListenerParams& l) {
  MakeCurrent();
  float v[3];
  ToAl(l.position, v);
  alListenerfv(AL_POSITION, v);
  std::copy(v, v + 3, listener_);
  ToAl(l.velocity, v);
  alListenerfv(AL_VELOCITY, v);
  float orientation[6];
  ToAl(l.forward, orientation);
  ToAl(l.up, orientation + 3);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, std::clamp(l.gain, 0.0f, 1.0f));
}

void OpenAlBackend::EndFrame() {
  bool current = false;
  for (Slot& s : slots_) {
    if (!s.busy || !s.streaming) continue;
    if (!current) MakeCurrent();
    current = true;
    KeepStreaming(s);
  }
  if (++frames_ % kBufferSweepFrames == 0) FreeUnusedBuffers();
}

void OpenAlBackend::FreeUnusedBuffers() {
  MakeCurrent();
  // A playing voice holds its clip, so an expired clip's buffer is attached to no source.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

int OpenAlBackend::ActiveVoices() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

}  // namespace marksman::platform
