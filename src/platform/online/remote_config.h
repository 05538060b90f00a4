// Remote Config: values set on the server that decide, at run time, which
// advertising networks the game uses and in which priority.
//
// Values are kept as text, as the service does; a value is read as an
// integer, a bool or a text. Keys the server does not supply take the
// registered defaults once activated values are missing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/device/device_info.h"
#include "platform/online/service_task.h"

namespace marksman::platform {

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

std::string_view ToString(LastFetchStatus status);
std::string_view ToString(FetchFailureReason reason);

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  /// Meaningful after a failure.
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  /// Local date and time until which fetching is throttled (after a throttled failure).
  DateTime throttledEndTime;
};

class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

  /// The value as a 64-bit integer; 0 when it is not one (see TryLong).
  std::int64_t LongValue() const { return TryLong().value_or(0); }
  /// Nothing when the text is not a whole number in the 64-bit range.
  std::optional<std::int64_t> TryLong() const;
  /// The value as a bool; false when it is not one (see TryBoolean).
  bool BooleanValue() const { return TryBoolean().value_or(false); }
  /// "true", "1", "yes", "on" (any case) are true; "false", "0", "no", "off", "" false; anything else nothing.
  std::optional<bool> TryBoolean() const;
  const std::string& StringValue() const { return text_; }
  ValueSource Source() const { return source_; }

 private:
  std::string text_;
  ValueSource source_ = ValueSource::StaticValue;
};

/// A default value as the game registers it.
using ConfigDefault = std::variant<bool, std::int32_t, std::int64_t, double, std::string>;
std::string ToConfigText(const ConfigDefault& value);

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;
  /// Registers defaults for keys the server does not supply. Any thread.
  virtual Task<Nothing> SetDefaultsAsync(std::vector<std::pair<std::string, ConfigDefault>> defaults) = 0;
  /// Asks the server for its values; 0 s of cache expiration always asks. When
  /// the task completes, Info() tells the outcome. Any thread.
  virtual Task<Nothing> FetchAsync(double cacheExpirationSeconds) = 0;
  virtual ConfigInfo Info() const = 0;
  /// Makes the last fetched values the ones GetValue returns; yields whether
  /// anything new was activated. Any thread.
  virtual Task<bool> ActivateAsync() = 0;
  /// The active value of `key`, else its default, else an empty static value. Any thread.
  virtual ConfigValue GetValue(std::string_view key) const = 0;
};

}  // namespace marksman::platform
