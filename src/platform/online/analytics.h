// Analytics: the game reports named events (level started, completed, ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marksman::platform {

class Analytics {
 public:
  virtual ~Analytics() = default;
  /// Records an event with no parameters, with the device's local time. Names
  /// are 1 to 40 letters, digits or underscores, starting with a letter; others
  /// are logged and dropped. Main thread.
  virtual void LogEvent(std::string_view name) = 0;
  /// The names recorded since the game started, oldest first (dumps, tests).
  virtual std::vector<std::string> EventsThisRun() const = 0;
};

/// True when `name` is an event name the service accepts.
bool IsValidEventName(std::string_view name);

}  // namespace marksman::platform
