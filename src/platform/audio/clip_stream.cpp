#include "platform/audio/clip_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace marksman::platform {

namespace {

// What the writer thread and the streams share; held by both, so a stream
// let go of after the thread has ended still finds it.
struct WriterCore {
  std::mutex mutex;
  std::condition_variable wake;
  bool poked = false;
  bool stop = false;

  void Poke() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      poked = true;
    }
    wake.notify_one();
  }
};

// One stream's ring of ready samples and its writer.
struct Channel {
  explicit Channel(std::unique_ptr<SampleWriter> w, std::size_t ahead, std::shared_ptr<WriterCore> c)
      : ring(ahead), writer(std::move(w)), core(std::move(c)) {}

  std::mutex mutex;  // guards the ring, head and count
  std::vector<std::int16_t> ring;
  std::size_t head = 0;   ///< the oldest ready sample
  std::size_t count = 0;  ///< ready samples
  std::atomic<bool> closed{false};
  std::unique_ptr<SampleWriter> writer;  ///< the writer thread's alone
  std::shared_ptr<WriterCore> core;

  std::size_t Room() {
    const std::lock_guard<std::mutex> lock(mutex);
    return ring.size() - count;
  }
  void Append(const std::vector<std::int16_t>& samples) {
    const std::lock_guard<std::mutex> lock(mutex);
    const std::size_t cap = ring.size();
    const std::size_t n = std::min(samples.size(), cap - count);
    for (std::size_t i = 0; i < n; ++i) ring[(head + count + i) % cap] = samples[i];
    count += n;
  }
};

class WriterThread {
 public:
  WriterThread() : core_(std::make_shared<WriterCore>()), thread_([this] { Run(); }) {}
  ~WriterThread() {
    {
      const std::lock_guard<std::mutex> lock(core_->mutex);
      core_->stop = true;
    }
    core_->wake.notify_all();
    thread_.join();
  }
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  const std::shared_ptr<WriterCore>& core() const { return core_; }

  void Add(std::shared_ptr<Channel> channel) {
    {
      const std::lock_guard<std::mutex> lock(core_->mutex);
      added_.push_back(std::move(channel));
      core_->poked = true;
    }
    core_->wake.notify_one();
  }

 private:
  void Run() {
    std::vector<std::shared_ptr<Channel>> channels;  // the thread's own list
    std::vector<std::int16_t> scratch;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(core_->mutex);
        if (core_->stop) return;
        for (std::shared_ptr<Channel>& c : added_) channels.push_back(std::move(c));
        added_.clear();
      }
      std::erase_if(channels, [](const std::shared_ptr<Channel>& c) { return c->closed.load(); });
      bool wrote = false;
      for (const std::shared_ptr<Channel>& c : channels) {
        const std::size_t room = c->Room();
        if (room == 0 || c->closed.load()) continue;
        scratch.clear();
        c->writer->Write(room, scratch);
        c->Append(scratch);
        wrote = wrote || !scratch.empty();
      }
      if (wrote) continue;
      // Every ring full (or no stream): asleep until a stream is read or
      // opened; now and then anyway, to drop the ones let go of.
      std::unique_lock<std::mutex> lock(core_->mutex);
      core_->wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return core_->stop || core_->poked; });
      core_->poked = false;
    }
  }

  std::shared_ptr<WriterCore> core_;
  std::vector<std::shared_ptr<Channel>> added_;  // under core_->mutex
  std::thread thread_;                           // last: it starts once the rest is there
};

class WrittenStream : public ClipStream {
 public:
  explicit WrittenStream(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  ~WrittenStream() override { channel_->closed.store(true); }
  WrittenStream(const WrittenStream&) = delete;
  WrittenStream& operator=(const WrittenStream&) = delete;

  bool Read(std::span<std::int16_t> out) override {
    Channel& c = *channel_;
    {
      const std::lock_guard<std::mutex> lock(c.mutex);
      if (c.count < out.size()) return false;
      const std::size_t cap = c.ring.size();
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = c.ring[(c.head + i) % cap];
      c.head = (c.head + out.size()) % cap;
      c.count -= out.size();
    }
    c.core->Poke();  // room again: the writer fills it
    return true;
  }

 private:
  std::shared_ptr<Channel> channel_;
};

}  // namespace

std::unique_ptr<ClipStream> OpenWrittenStream(std::unique_ptr<SampleWriter> writer, std::size_t ahead) {
  static WriterThread thread;
  auto channel = std::make_shared<Channel>(std::move(writer), std::max<std::size_t>(1, ahead), thread.core());
  thread.Add(channel);
  return std::make_unique<WrittenStream>(std::move(channel));
}

}  // namespace marksman::platform
