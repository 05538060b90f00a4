/*
 * Simulates the app, remote config and analytics services in one core object, to which the outer
 * class hands out references. An asynchronous call makes a pending task and posts its completion
 * to the worker, usually after a latency read from the shared settings. Delayed work becomes due
 * only as BeginFrame advances the worker's clock, so a task stays pending if frames stop. Fetched
 * values wait in a map of their own until activation moves them to the one that lookups try before
 * the defaults. One mutex guards the maps, the fetch info and the event log.
 */
#include "platform/online/sandbox_online_services.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/core/log.h"
#include "platform/online/analytics_log.h"
#include "platform/online/crash_reporter.h"

namespace marksman::platform {

using TextMap = std::map<std::string, std::string, std::less<>>;

// Must be owned by a shared_ptr: NewTask relies on weak_from_this, which would otherwise be empty
// and drop every continuation. Posted work captures a plain this, so the worker has to stop before
// the members go.
class SandboxOnlineServices::Core final : public FirebaseApp,
                                          public RemoteConfig,
                                          public Analytics,
                                          public std::enable_shared_from_this<Core> {
 public:
  // The worker's thread starts in the last initialiser, when all the state its tasks touch exists.
  // Lockstep is read once here, so changing that setting later does not reach this worker.
  Core(Engine& engine, std::shared_ptr<SandboxConfig> config, SandboxOnlineDef def)
      : engine_(engine),
        config_(std::move(config)),
        def_(std::move(def)),
        log_(def_.analyticsFile),
        worker_(config_->Read([](const SandboxSettings& s) { return s.lockstep; })) {}

  template <class T>
  Task<T> NewTask() {
    // A weak pointer, since a queued task holding a strong one would form a cycle: core, worker,
    // queue, task, core. Once the core is gone, the continuation is dropped.
    std::weak_ptr<Core> weak = weak_from_this();
    return Task<T>::Pending([weak](std::function<void()> fn) {
      if (auto core = weak.lock()) core->worker_.Post(0.0, std::move(fn));
    });
  }

  // ------------------------------------------------------------ app
  Task<DependencyStatus> CheckAndFixDependenciesAsync() override {
    // The status is fixed at the call and only its delivery is delayed. With the worker's clock at
    // 10.0 and a latency of 0.2, the task completes in the first frame whose real time reaches
    // 10.2.
    auto task = NewTask<DependencyStatus>();
    auto [status, latency] = config_->Read([](const SandboxSettings& s) {
      return std::make_pair(s.firebase.dependencies, s.firebase.dependencyLatency);
    });
    worker_.Post(latency, [task, status = status] { task.Complete(status); });
    return task;
  }

  FirebaseAppHandle DefaultInstance() override {
    // Concurrent first callers wait here until one has finished the setup. Without a crash folder
    // the early return still counts as done, so later calls just return the handle.
    std::call_once(appOnce_, [this] {
      appCreated_.store(true);
      Log("firebase: default app created");
      if (def_.crashFolder.empty()) return;
      ReportPreviousCrashes(def_.crashFolder);
      InstallCrashHandler({def_.crashFolder, def_.build});
    });
    return {"[DEFAULT]"};
  }

  // ------------------------------------------------------------ remote config
  Task<Nothing> SetDefaultsAsync(std::vector<std::pair<std::string, ConfigDefault>> defaults) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stored before the returned task completes, so GetValue sees them at once. A repeated key
      // takes the later value, and defaults from earlier calls stay unless named again.
      for (auto& [key, value] : defaults) defaults_[key] = ToConfigText(value);
    }
    auto task = NewTask<Nothing>();
    worker_.Post(0.0, [task] { task.Complete(Nothing{}); });
    return task;
  }

  Task<Nothing> FetchAsync(double /*cacheExpirationSeconds*/) override {
    // Every fetch asks the server: the game always passes an expiration of 0.
    fetches_.fetch_add(1);
    auto task = NewTask<Nothing>();
    double latency = config_->Read([](const SandboxSettings& s) { return s.firebase.fetchLatency; });
    // Settings and connection are read when the latency has run out, so a change made during the
    // wait decides the outcome. The settings are copied before mutex_ is taken, which keeps the
    // two locks from nesting.
    worker_.Post(latency, [this, task] {
      auto fb = config_->Read([](const SandboxSettings& s) { return s.firebase; });
      {
        std::lock_guard<std::mutex> lock(mutex_);
        FetchOutcome outcome = online_.load() ? fb.fetch : FetchOutcome::Error;
        switch (outcome) {
          case FetchOutcome::Success:
            info_.lastFetchStatus = LastFetchStatus::Success;
            // Replaces an earlier fetch that was not activated yet. The other outcomes leave both
            // fetched_ and active_ as they were.
            fetched_ = fb.remote;
            break;
          case FetchOutcome::Pending: info_.lastFetchStatus = LastFetchStatus::Pending; break;
          case FetchOutcome::Throttled:
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Throttled;
            info_.throttledEndTime = fb.throttledUntil;
            break;
          case FetchOutcome::Error:
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Error;
            break;
          case FetchOutcome::Invalid:
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Invalid;
            break;
        }
      }
      // Completed after a failure too, so callers must look at Info(). It comes after info_ is
      // written and the lock released.
      task.Complete(Nothing{});
    });
    return task;
  }

  ConfigInfo Info() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return info_;
  }

  Task<bool> ActivateAsync() override {
    auto task = NewTask<bool>();
    double latency = config_->Read([](const SandboxSettings& s) { return s.firebase.activateLatency; });
    worker_.Post(latency, [this, task] {
      bool changed = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // True means a fetch arrived since the last activation, even if its values are equal. The
        // whole map is replaced: with {a:1, b:2} active and {a:3} fetched, b falls back to its
        // default.
        if (fetched_) {
          active_ = std::move(*fetched_);
          fetched_.reset();
          changed = true;
        }
      }
      task.Complete(changed);
    });
    return task;
  }

  ConfigValue GetValue(std::string_view key) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Presence decides, not content: an empty remote text still wins over a default.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::RemoteValue};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::DefaultValue};
    return {};
  }

  // ------------------------------------------------------------ analytics
  void LogEvent(std::string_view name) override {
    if (!IsValidEventName(name)) {
      LogError("analytics: \"" + std::string(name) +
               "\" is not an event name (1 to 40 letters, digits or _, starting with a letter); not recorded");
      return;
    }
    std::string time = engine_.device().Now().ToIso();
    // One lock covers both the file log and the list, so concurrent events get the same order in
    // each.
    std::lock_guard<std::mutex> lock(mutex_);
    log_.Append(time, name);
    thisRun_.emplace_back(name);
  }

  std::vector<std::string> EventsThisRun() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return thisRun_;
  }

  Engine& engine_;
  std::shared_ptr<SandboxConfig> config_;
  SandboxOnlineDef def_;
  std::atomic<bool> online_{true};
  std::atomic<int> fetches_{0};
  std::atomic<bool> appCreated_{false};
  std::once_flag appOnce_;

  mutable std::mutex mutex_;
  TextMap defaults_;
  TextMap active_;
  // Empty optional: nothing to activate. An empty map is a real fetch from a server without
  // values, and activating it clears active_.
  std::optional<TextMap> fetched_;
  ConfigInfo info_;
  AnalyticsLog log_;
  std::vector<std::string> thisRun_;

  SandboxWorker worker_;  // last: joined before the state its tasks use goes
};

SandboxOnlineServices::SandboxOnlineServices(Engine& engine, std::shared_ptr<SandboxConfig> config,
                                             SandboxOnlineDef def)
    : engine_(engine), core_(std::make_shared<Core>(engine, std::move(config), std::move(def))) {}

// Work still queued is discarded, so its tasks do not complete.
SandboxOnlineServices::~SandboxOnlineServices() {
  // A task may hold the core for a moment: the thread ends first, so the core
  // always goes here, on the owner's thread.
  core_->worker_.Stop();
}

FirebaseApp& SandboxOnlineServices::app() { return *core_; }
RemoteConfig& SandboxOnlineServices::remoteConfig() { return *core_; }
Analytics& SandboxOnlineServices::analytics() { return *core_; }
SandboxConfig& SandboxOnlineServices::config() { return *core_->config_; }
SandboxWorker& SandboxOnlineServices::worker() { return core_->worker_; }
int SandboxOnlineServices::fetchCount() const { return core_->fetches_.load(); }
bool SandboxOnlineServices::defaultAppCreated() const { return core_->appCreated_.load(); }

// Reachability is stored before the clock moves, so a fetch that ends in this frame sees this
// frame's connection. In lockstep, Advance also waits for the due work to finish.
void SandboxOnlineServices::BeginFrame() {
  core_->online_.store(engine_.device().Reachability() != NetworkReachability::NotReachable);
  core_->worker_.Advance(engine_.time().realTime);
}

}  // namespace marksman::platform
