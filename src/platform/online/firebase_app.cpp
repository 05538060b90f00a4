/*
 * Text conversions and small checks behind the online services' interfaces. Statuses and default
 * values are turned into text, ConfigValue's text is parsed strictly into numbers and booleans,
 * and event names are checked against a fixed pattern. Text that does not parse gives nullopt, so
 * the caller decides what to fall back on. Online() is separate from these and finds the services
 * through the current engine.
 */
#include "platform/online/firebase_app.h"

#include <array>

#include "platform/core/engine.h"
#include "platform/online/analytics.h"
#include "platform/online/online_services.h"
#include "platform/online/remote_config.h"

namespace marksman::platform {

namespace {
// Read in both directions, so each name written by ToString parses back to the same status.
// Matching is exact, including case.
constexpr std::array<std::pair<DependencyStatus, std::string_view>, 8> kStatusNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};
}  // namespace

std::string_view ToString(DependencyStatus status) {
  for (const auto& [s, name] : kStatusNames) {
    if (s == status) return name;
  }
  return "UnavailableOther";
}

std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text) {
  for (const auto& [s, name] : kStatusNames) {
    if (name == text) return s;
  }
  return std::nullopt;
}

std::string_view ToString(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::Success: return "Success";
    case LastFetchStatus::Failure: return "Failure";
    case LastFetchStatus::Pending: return "Pending";
  }
  return "Pending";
}

std::string_view ToString(FetchFailureReason reason) {
  switch (reason) {
    case FetchFailureReason::Invalid: return "Invalid";
    case FetchFailureReason::Throttled: return "Throttled";
    case FetchFailureReason::Error: return "Error";
  }
  return "Invalid";
}

std::optional<std::int64_t> ConfigValue::TryLong() const {
  if (text_.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text_[0] == '-' || text_[0] == '+') {
    negative = text_[0] == '-';
    i = 1;
  }
  if (i == text_.size()) return std::nullopt;
  // Accumulated as a negative number, so the whole 64-bit range fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = INT64_MIN;
  // The limit is tested before multiplying, since signed overflow is undefined. With value at
  // -922337203685477580 a next digit of 8 lands exactly on INT64_MIN, while 9 is refused.
  for (; i < text_.size(); ++i) {
    char c = text_[i];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart: "9223372036854775808" stops here, but with a minus
    // sign it is accepted.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

// Case is folded for ASCII letters only and spaces are not trimmed, so "On" is true and " on" is
// nullopt. Empty text counts as false here, whereas TryLong gives nullopt for it.
std::optional<bool> ConfigValue::TryBoolean() const {
  std::string lower;
  for (char c : text_) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
  if (lower == "false" || lower == "0" || lower == "no" || lower == "off" || lower.empty()) return false;
  return std::nullopt;
}

std::string ToConfigText(const ConfigDefault& value) {
  struct Visitor {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    // Writes six decimals: 0.5 becomes "0.500000".
    std::string operator()(double v) const { return std::to_string(v); }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, value);
}

// Accepts 1 to 40 characters, a letter first, then letters, digits or underscores: "level_1"
// passes, "1level" and "level-1" do not.
bool IsValidEventName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// Callers must check for null, which is also the answer while no engine is current.
OnlineServices* Online() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<OnlineServices>() : nullptr;
}

}  // namespace marksman::platform
