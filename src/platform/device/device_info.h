// The device the game runs on: internet reachability, the platform it
// reports, the local clock, and quitting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace marksman::platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer };

std::string_view ToString(RuntimePlatform platform);
std::optional<RuntimePlatform> ParsePlatform(std::string_view text);
std::string_view ToString(NetworkReachability reachability);

/// A local calendar date and time, to the second.
struct DateTime {
  int year = 1970;
  int month = 1;  ///< 1..12
  int day = 1;    ///< 1..31
  int hour = 0;   ///< 0..23
  int minute = 0;
  int second = 0;

  /// Seconds since 1970-01-01 00:00:00 of the same calendar (no time zone).
  std::int64_t ToSeconds() const;
  static DateTime FromSeconds(std::int64_t seconds);
  /// True when the fields name a real calendar moment.
  bool Valid() const;
  std::string ToIso() const;
  /// "2026-12-22T10:00:00" or "2026-12-22 10:00:00" (a trailing zone is ignored);
  /// "2026-12-22" means midnight. Nothing on failure.
  static std::optional<DateTime> ParseIso(std::string_view text);
  bool operator==(const DateTime&) const = default;
};

class DeviceInfo {
 public:
  DeviceInfo();
  ~DeviceInfo();
  DeviceInfo(const DeviceInfo&) = delete;
  DeviceInfo& operator=(const DeviceInfo&) = delete;

  /// Reachability from the machine's network interfaces, unless overridden.
  /// The first question reads the interfaces at once; from then on a watcher
  /// thread reads them once a second and this returns its last answer, so a
  /// frame never waits on the system's interface list.
  NetworkReachability Reachability();
  /// Forces offline (true), online (false) or back to the interfaces (nothing).
  void SetOfflineOverride(std::optional<bool> offline);
  std::optional<bool> offlineOverride() const { return offlineOverride_; }
  /// F9 while playing: flips between offline and online.
  void ToggleOffline();

  RuntimePlatform Platform() const { return platform_; }
  void SetPlatform(RuntimePlatform p) { platform_ = p; }

  /// The device's local date and time now. It runs on in real time from the
  /// moment it was last set.
  DateTime Now() const;
  void SetClock(const DateTime& now);

  /// Writes the whole screen to `file` as PNG at `supersize` times its
  /// resolution. False (with a log line) where nothing is drawn, as in headless runs.
  bool CaptureScreenshot(const std::filesystem::path& file, int supersize = 1);
  using ScreenshotWriter = std::function<bool(const std::filesystem::path& file, int supersize)>;
  /// The renderer installs the writer when it has a window.
  void SetScreenshotWriter(ScreenshotWriter writer) { screenshotWriter_ = std::move(writer); }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  static NetworkReachability ReadInterfaces();
  void Watch();
  void StopWatching();

  std::optional<bool> offlineOverride_;
  /// The watcher's last answer (a NetworkReachability).
  std::atomic<int> watched_{static_cast<int>(NetworkReachability::NotReachable)};
  bool readOnce_ = false;  // the interfaces were read since the override was last cleared
  std::thread watcher_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool stopWatching_ = false;  // under watchMutex_
  RuntimePlatform platform_ = RuntimePlatform::Android;
  std::int64_t clockBase_ = 0;   // DateTime seconds at the moment of setting
  double clockSetAt_ = 0.0;      // engine real time at that moment
  bool quitRequested_ = false;
  ScreenshotWriter screenshotWriter_;
};

/// The running engine's device.
DeviceInfo& Device();

}  // namespace marksman::platform
