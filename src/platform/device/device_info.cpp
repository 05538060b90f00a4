/*
 * Answers questions about the device: its platform name, its local date and time, whether a
 * network is up, and screenshots through a writer set elsewhere. The clock is a base in seconds
 * plus the engine time passed since it was set, so setting it never touches the system's clock.
 * Network state is read once on the asking thread, then refreshed every second by a watcher thread
 * that passes its result through watched_. The override and readOnce_ are not guarded by the
 * mutex, so the calls that use them belong on one thread.
 */
#include "platform/device/device_info.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

DeviceInfo& Device() { return Engine::Current().device(); }

std::string_view ToString(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
  }
  return "Android";
}

std::optional<RuntimePlatform> ParsePlatform(std::string_view text) {
  // Tries the exact names ToString gives, then the lower-case short forms; matching is
  // case-sensitive, so "ANDROID" gives nullopt. A new platform has to be added to this list as
  // well as to ToString.
  for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::LinuxPlayer,
                 RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer}) {
    if (ToString(p) == text) return p;
  }
  if (text == "android") return RuntimePlatform::Android;
  if (text == "ios") return RuntimePlatform::IPhonePlayer;
  if (text == "linux") return RuntimePlatform::LinuxPlayer;
  if (text == "windows") return RuntimePlatform::WindowsPlayer;
  if (text == "macos") return RuntimePlatform::OSXPlayer;
  return std::nullopt;
}

std::string_view ToString(NetworkReachability r) {
  switch (r) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  return "NotReachable";
}

// ---------------------------------------------------------------- dates

namespace {
using namespace std::chrono;

std::int64_t DaysFromCivil(int y, int m, int d) {
  return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
      .time_since_epoch()
      .count();
}
}  // namespace

std::int64_t DateTime::ToSeconds() const {
  // Counts from 1970-01-01 with no time zone applied: 1970-01-02 01:00:00 gives 86400 + 3600 =
  // 90000.
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromSeconds(std::int64_t s) {
  // Rounds down for times before 1970 too, which keeps rest within 0 to 86399. For s = -1, days is
  // -1 and rest is 86399, so the result is 1969-12-31 23:59:59; plain division would give day 0
  // and a negative time.
  std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  std::int64_t rest = s - days * 86400;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  DateTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

bool DateTime::Valid() const {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // The calendar check catches days that the ranges above let through: 2023-02-29 fails and
  // 2024-02-29 passes.
  return year_month_day{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

std::string DateTime::ToIso() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
  DateTime t;
  t.hour = t.minute = t.second = 0;
  std::string s(text);
  int n = 0;
  char sep = 0;
  // %n stores how many characters were consumed and is not counted in the result. For
  // "2024-03-05T07:08:09Z", n is 10, the time part then sets m to 9, and "Z" is left as the zone.
  // A date alone means midnight, but anything after the date has to begin with a full time.
  int fields = std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &n);
  if (fields != 3) return std::nullopt;
  std::string_view rest = text.substr(static_cast<std::size_t>(n));
  if (!rest.empty()) {
    std::string r(rest);
    int m = 0;
    if (std::sscanf(r.c_str(), "%c%2d:%2d:%2d%n", &sep, &t.hour, &t.minute, &t.second, &m) != 4 ||
        (sep != 'T' && sep != ' ')) {
      return std::nullopt;
    }
    std::string_view zone = rest.substr(static_cast<std::size_t>(m));
    // Fractions of a second and a zone are accepted and ignored: the clock is local.
    if (!zone.empty() && zone[0] != '.' && zone[0] != 'Z' && zone[0] != '+' && zone[0] != '-') {
      return std::nullopt;
    }
  }
  if (!t.Valid()) return std::nullopt;
  return t;
}

// ---------------------------------------------------------------- device

DeviceInfo::DeviceInfo() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0. Its seconds can reach 60 on a leap second, which
  // DateTime does not accept, so they stop at 59.
  DateTime local{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
  clockBase_ = local.ToSeconds();
}

DeviceInfo::~DeviceInfo() { StopWatching(); }

NetworkReachability DeviceInfo::Reachability() {
  if (offlineOverride_) {
    return *offlineOverride_ ? NetworkReachability::NotReachable : NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  if (!readOnce_) {
    // Asked for the first time (or again after an override): the answer of this moment.
    watched_.store(static_cast<int>(ReadInterfaces()), std::memory_order_release);
    readOnce_ = true;
    // The watcher outlives an override, so after one is cleared the running thread is kept;
    // assigning over a joinable std::thread would end the program.
    if (!watcher_.joinable()) watcher_ = std::thread([this] { Watch(); });
  }
  return static_cast<NetworkReachability>(watched_.load(std::memory_order_acquire));
}

void DeviceInfo::Watch() {
  std::unique_lock lock(watchMutex_);
  // wait_for gives false after a second without a stop request, which leads to another reading,
  // and true once stopWatching_ is set, which ends the thread.
  while (!watchWake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopWatching_; })) {
    // Read without the lock, so StopWatching can set its flag while the interfaces are being
    // listed.
    lock.unlock();
    watched_.store(static_cast<int>(ReadInterfaces()), std::memory_order_release);
    lock.lock();
  }
}

void DeviceInfo::StopWatching() {
  if (!watcher_.joinable()) return;
  {
    // Setting the flag under the mutex keeps the notification from falling between the watcher's
    // check and its sleep, which would delay the join by up to a second.
    std::lock_guard lock(watchMutex_);
    stopWatching_ = true;
  }
  watchWake_.notify_all();
  watcher_.join();
}

NetworkReachability DeviceInfo::ReadInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  NetworkReachability result = NetworkReachability::NotReachable;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !a->ifa_name) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_RUNNING) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    int family = a->ifa_addr->sa_family;
    // An interface counts only with an IPv4 or IPv6 address; one that is up but has none is passed
    // over. Whether the internet answers behind it is not tested.
    if (family != AF_INET && family != AF_INET6) continue;
    std::string_view name(a->ifa_name);
    bool carrier = name.starts_with("wwan") || name.starts_with("rmnet") || name.starts_with("ccmni") ||
                   name.starts_with("ppp");
    if (carrier) {
      // Carrier data is taken only while nothing better was found, so the order of the list does
      // not matter: rmnet0 and wlan0 together give the local network either way.
      if (result == NetworkReachability::NotReachable) result = NetworkReachability::ReachableViaCarrierDataNetwork;
    } else {
      result = NetworkReachability::ReachableViaLocalAreaNetwork;
    }
  }
  freeifaddrs(list);
  return result;
}

void DeviceInfo::SetOfflineOverride(std::optional<bool> offline) {
  offlineOverride_ = offline;
  // Makes the first question after the override is lifted read the interfaces afresh instead of
  // returning an old answer.
  readOnce_ = false;
}

void DeviceInfo::ToggleOffline() {
  bool offlineNow = Reachability() == NetworkReachability::NotReachable;
  // Sets an override in both directions, so the real network is not consulted again until
  // SetOfflineOverride is given nullopt.
  SetOfflineOverride(!offlineNow);
  Log(offlineNow ? "device: internet on" : "device: internet off");
}

DateTime DeviceInfo::Now() const {
  Engine* engine = Engine::TryCurrent();
  double real = engine ? engine->time().realTime : clockSetAt_;
  // The small addition absorbs floating-point error before the cut to whole seconds: a difference
  // of 2.9999999 counts as 3, not 2. Without an engine the difference is 0 and the clock stands at
  // its base.
  auto elapsed = static_cast<std::int64_t>(real - clockSetAt_ + 1e-6);
  return DateTime::FromSeconds(clockBase_ + elapsed);
}

void DeviceInfo::SetClock(const DateTime& now) {
  Engine* engine = Engine::TryCurrent();
  clockBase_ = now.ToSeconds();
  // The base and this mark change together, since Now adds the time passed since the mark to the
  // base.
  clockSetAt_ = engine ? engine->time().realTime : 0.0;
}

}  // namespace marksman::platform

namespace marksman::platform {

bool DeviceInfo::CaptureScreenshot(const std::filesystem::path& file, int supersize) {
  if (supersize < 1) supersize = 1;
  // False means no picture, whether no writer is set or the writer itself reports failure.
  if (!screenshotWriter_) {
    LogWarning("screenshot: nothing is drawn in this run, " + file.string() + " not written");
    return false;
  }
  return screenshotWriter_(file, supersize);
}

}  // namespace marksman::platform
