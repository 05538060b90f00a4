/*
 * Turns settings written as text into typed fields, for both the settings file and single changes
 * made at run time. Apply picks the field by network, kind and field name, and returns an empty
 * text on success or a message saying what was wrong. The file reader walks the JSON three levels
 * deep, converts each value to text and passes it to that same function, so both routes obey the
 * same checks. A bad entry is logged and skipped while the rest of the file still counts. The
 * setters here write a field only after its value has passed, so a rejected one leaves the
 * previous value.
 */
#include "platform/online/sandbox_settings.h"

#include <cctype>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/paths.h"

namespace marksman::platform {

namespace {

// The order must match the SandboxNetwork values, because ToString indexes this table by enum and
// Apply uses the position found here as the index into networks. "facebook" is at 1, which is
// AudienceNetwork.
constexpr std::array<std::string_view, kSandboxNetworks> kNetworkNames{"admob", "facebook", "unity"};
// Likewise tied to the SandboxAdKind values: the position of a name is its index into kinds, so
// "interstitial" at 2 selects kinds[2].
constexpr std::array<std::string_view, kSandboxAdKinds> kKindNames{"banner", "mediumrect", "interstitial",
                                                                   "rewarded", "rewardedinterstitial"};
constexpr std::array<std::string_view, 4> kUnityInitErrors{"UNKNOWN", "INTERNAL_ERROR", "INVALID_ARGUMENT",
                                                           "AD_BLOCKER_DETECTED"};
// Seconds: a latency longer than this is a typo, not a test.
constexpr double kMaxLatency = 3600.0;

// Matching is case-sensitive, so "On" gives nothing and the caller reports it. A JSON true or
// false arrives here as the text "true" or "false".
std::optional<bool> OnOff(std::string_view text) {
  if (text == "on" || text == "true" || text == "1" || text == "yes") return true;
  if (text == "off" || text == "false" || text == "0" || text == "no") return false;
  return std::nullopt;
}

std::string Quoted(std::string_view v) {
  std::string text;
  text.reserve(v.size() + 2);
  text += '"';
  text += v;
  text += '"';
  return text;
}

// Returns an empty text on success, which callers pass straight on as their own result. Both
// limits are allowed: 3600 is accepted and 3600.5 is refused, and out is written only when the
// value is accepted.
std::string Seconds(std::string_view what, std::string_view value, double& out) {
  auto v = ParseNumber(value);
  if (!v || *v < 0.0 || *v > kMaxLatency) {
    return std::string(what) + " must be seconds from 0 to 3600, not " + Quoted(value);
  }
  out = *v;
  return {};
}

// Compares against ToString so that the spelling lives in one place. A new outcome must also be
// added to this list, or its name will not be recognised.
std::optional<FetchOutcome> ParseFetchOutcome(std::string_view text) {
  for (auto o : {FetchOutcome::Success, FetchOutcome::Pending, FetchOutcome::Throttled, FetchOutcome::Error,
                 FetchOutcome::Invalid}) {
    if (ToString(o) == text) return o;
  }
  return std::nullopt;
}

// Sets one field of a single ad kind. The where text, such as "admob banner", only serves to begin
// the error messages. The fill limits 0 and 1 are both allowed, and the failure message is taken
// as it comes, even when empty.
std::string ApplyKind(AdKindSettings& k, std::string_view where, std::string_view field, std::string_view value) {
  if (field == "fill") {
    auto v = ParseNumber(value);
    if (!v || *v < 0.0 || *v > 1.0) return std::string(where) + " fill must be a number from 0 to 1, not " + Quoted(value);
    k.fill = *v;
    return {};
  }
  if (field == "latency") return Seconds(std::string(where) + " latency", value, k.latency);
  if (field == "failure") {
    k.failure = std::string(value);
    return {};
  }
  return std::string(where) + ": no field " + Quoted(field) + " (fill, latency, failure)";
}

std::string ApplyInit(NetworkInitSettings& init, std::string_view where, std::string_view field,
                      std::string_view value) {
  if (field == "latency") return Seconds(std::string(where) + " latency", value, init.latency);
  if (field == "outcome") {
    if (value != "ok" && value != "failed") return std::string(where) + " outcome must be ok or failed, not " + Quoted(value);
    init.succeed = value == "ok";
    return {};
  }
  // Checked against the same names whichever network is addressed, since Apply sends the init
  // settings of all three here.
  if (field == "error") {
    for (auto e : kUnityInitErrors) {
      if (e == value) {
        init.error = std::string(value);
        return {};
      }
    }
    return std::string(where) + " error must be UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT or AD_BLOCKER_DETECTED, not " +
           Quoted(value);
  }
  if (field == "message") {
    init.message = std::string(value);
    return {};
  }
  return std::string(where) + ": no field " + Quoted(field) + " (latency, outcome, error, message)";
}

// Removes every space, also inside a name, and skips empty pieces: "A, B,,C" gives A, B and C, and
// an empty text gives an empty list.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (c == ',') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else if (c != ' ') {
      current += c;
    }
  }
  // The last name has no comma after it, so the loop leaves it in current.
  if (!current.empty()) out.push_back(current);
  return out;
}

}  // namespace

std::string_view ToString(SandboxNetwork network) { return kNetworkNames[static_cast<std::size_t>(network)]; }

std::string_view DisplayName(SandboxNetwork network) {
  switch (network) {
    case SandboxNetwork::AdMob: return "AdMob";
    case SandboxNetwork::AudienceNetwork: return "Facebook Audience Network";
    case SandboxNetwork::UnityAds: return "Unity Ads";
  }
  return "AdMob";
}

std::string_view ToString(SandboxAdKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string_view ToString(FetchOutcome outcome) {
  switch (outcome) {
    case FetchOutcome::Success: return "success";
    case FetchOutcome::Pending: return "pending";
    case FetchOutcome::Throttled: return "throttled";
    case FetchOutcome::Error: return "error";
    case FetchOutcome::Invalid: return "invalid";
  }
  return "success";
}

// Tries the ad networks first, then the other top-level names. For "admob", "banner", "fill",
// "0.5" the loops stop at n = 0 and k = 0, and ApplyKind sets networks[0].kinds[0].fill to 0.5.
// Once a network name matches, that block always returns, so an unknown kind is reported against
// its network and does not fall through to the branches below.
std::string SandboxSettings::Apply(std::string_view networkName, std::string_view kindName, std::string_view field,
                                   std::string_view value) {
  const std::string where = std::string(networkName) + " " + std::string(kindName);
  for (std::size_t n = 0; n < kNetworkNames.size(); ++n) {
    if (kNetworkNames[n] != networkName) continue;
    NetworkSettings& net = networks[n];
    if (kindName == "init") return ApplyInit(net.init, where, field, value);
    // Has to come before the search for ad kinds: "rewarded" is also a kind, and ApplyKind would
    // refuse the field "units". The list is replaced as a whole, so an empty value leaves no
    // units.
    if (n == static_cast<std::size_t>(SandboxNetwork::UnityAds) && kindName == "rewarded" && field == "units") {
      unityRewardedUnits = SplitList(value);
      return {};
    }
    for (std::size_t k = 0; k < kKindNames.size(); ++k) {
      if (kKindNames[k] == kindName) return ApplyKind(net.kinds[k], where, field, value);
    }
    return std::string(networkName) + ": no ad kind " + Quoted(kindName) +
           " (init, banner, mediumrect, interstitial, rewarded, rewardedinterstitial)";
  }
  if (networkName == "creative") {
    if (kindName == "interstitial" && field == "closable-after") {
      return Seconds("creative interstitial closable-after", value, creative.interstitialClosableAfter);
    }
    if (kindName == "rewarded" && field == "seconds") {
      return Seconds("creative rewarded seconds", value, creative.rewardedSeconds);
    }
    // The kind is not checked here, so any word in its place reaches the one shared switch.
    if (field == "auto-close") {
      auto v = OnOff(value);
      if (!v) return "creative auto-close must be on or off, not " + Quoted(value);
      creative.autoClose = *v;
      return {};
    }
    return "creative: no setting " + Quoted(std::string(kindName) + " " + std::string(field)) +
           " (interstitial closable-after, rewarded seconds, any auto-close)";
  }
  if (networkName == "firebase") {
    FirebaseSettings& fb = firebase;
    if (kindName == "dependencies") {
      if (field == "status") {
        auto s = ParseDependencyStatus(value);
        if (!s) return "firebase dependencies status: no status " + Quoted(value) + " (Available, UnavailableOther, ...)";
        fb.dependencies = *s;
        return {};
      }
      if (field == "latency") return Seconds("firebase dependencies latency", value, fb.dependencyLatency);
      return "firebase dependencies: no field " + Quoted(field) + " (status, latency)";
    }
    if (kindName == "fetch") {
      if (field == "outcome") {
        auto o = ParseFetchOutcome(value);
        if (!o) return "firebase fetch outcome must be success, pending, throttled, error or invalid, not " + Quoted(value);
        fb.fetch = *o;
        return {};
      }
      if (field == "latency") return Seconds("firebase fetch latency", value, fb.fetchLatency);
      if (field == "throttled-until") {
        auto t = DateTime::ParseIso(value);
        if (!t) return "firebase fetch throttled-until must be a date and time (2026-12-22T10:00:00), not " + Quoted(value);
        fb.throttledUntil = *t;
        return {};
      }
      return "firebase fetch: no field " + Quoted(field) + " (outcome, latency, throttled-until)";
    }
    if (kindName == "activate") {
      if (field == "latency") return Seconds("firebase activate latency", value, fb.activateLatency);
      return "firebase activate: no field " + Quoted(field) + " (latency)";
    }
    if (kindName == "remote") {
      if (field.empty()) return "firebase remote: a key is needed";
      // The word "none" removes the key, and a JSON null arrives as that word, so "none" itself
      // cannot be stored as a server value. Removing an absent key succeeds. The back end copies
      // this map when a fetch succeeds, so an edit shows up only after another fetch and
      // activation.
      if (value == "none") {
        fb.remote.erase(std::string(field));
      } else {
        fb.remote[std::string(field)] = std::string(value);
      }
      return {};
    }
    return "firebase: no kind " + Quoted(kindName) + " (dependencies, fetch, activate, remote)";
  }
  // Billing checks its own names and values; its message is returned unchanged.
  if (networkName == "billing") return billing.Apply(kindName, field, value);
  return "no sandbox network " + Quoted(networkName) + " (admob, facebook, unity, creative, firebase, billing)";
}

// ---------------------------------------------------------------- the file

namespace {

// A JSON value as the text a driver line would give.
std::optional<std::string> AsText(const nlohmann::json& v) {
  if (v.is_null()) return std::string("none");
  if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  // The stream keeps six significant digits by default: 0.25 stays "0.25", but 1.2345678 becomes
  // "1.23457". A server value that needs more digits has to be written as a JSON string.
  if (v.is_number_float()) {
    std::ostringstream ss;
    ss << v.get<double>();
    return ss.str();
  }
  if (v.is_string()) return v.get<std::string>();
  // Joins the texts in the form SplitList takes apart, so ["A", "B"] becomes "A,B". One element
  // that is not a string rejects the whole list, and an empty list gives an empty text.
  if (v.is_array()) {
    std::string joined;
    for (const auto& e : v) {
      if (!e.is_string()) return std::nullopt;
      if (!joined.empty()) joined += ",";
      joined += e.get<std::string>();
    }
    return joined;
  }
  return std::nullopt;
}

}  // namespace

// Starts from the built-in values and overwrites them entry by entry, so a partial file is enough.
// Text that cannot be parsed, or whose root is not an object, returns those values untouched.
SandboxSettings ParseSandboxSettings(std::string_view text, std::string_view source) {
  SandboxSettings settings;
  const std::string src(source);
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Any parser complaint, a number beyond the double range among them.
    LogError("sandbox: " + src + " is not valid JSON (" + e.what() + "); using the built-in sandbox settings");
    return settings;
  }
  if (!root.is_object()) {
    LogError("sandbox: " + src + " must hold a JSON object; using the built-in sandbox settings");
    return settings;
  }
  for (const auto& [networkName, network] : root.items()) {
    // The seed and lockstep entries are plain values, so they are handled before the test that
    // requires an object.
    if (networkName == "seed") {
      // Negative numbers are refused, and so is 1.0, because the parser holds a number with a
      // decimal point as a float.
      if (network.is_number_unsigned() || (network.is_number_integer() && network.get<std::int64_t>() >= 0)) {
        settings.seed = network.get<std::uint64_t>();
      } else {
        LogError("sandbox: " + src + ": \"seed\" must be a whole number, 0 or more; keeping " + std::to_string(settings.seed));
      }
      continue;
    }
    if (networkName == "lockstep") {
      if (network.is_boolean()) {
        settings.lockstep = network.get<bool>();
      } else {
        LogError("sandbox: " + src + ": \"lockstep\" must be true or false; keeping true");
      }
      continue;
    }
    // Applies at the top level only; deeper down, a name with a leading underscore is passed on as
    // a kind or field, and under firebase remote it becomes a key.
    if (networkName.starts_with("_")) continue;  // a comment
    if (!network.is_object()) {
      LogError("sandbox: " + src + ": \"" + networkName + "\" must be an object of ad kinds");
      continue;
    }
    for (const auto& [kindName, kind] : network.items()) {
      if (!kind.is_object()) {
        LogError("sandbox: " + src + ": \"" + networkName + "." + kindName + "\" must be an object of fields");
        continue;
      }
      for (const auto& [field, value] : kind.items()) {
        auto valueText = AsText(value);
        // A value without a text form, such as a nested object, never reaches Apply and gets a
        // message of its own. Either way the loop goes on to the next field.
        std::string error = valueText ? settings.Apply(networkName, kindName, field, *valueText)
                                      : "the value must be a number, a bool, a text or a list of texts";
        if (!error.empty()) {
          LogError("sandbox: " + src + ": \"" + networkName + "." + kindName + "." + field + "\": " + error +
                   "; keeping the built-in value");
        }
      }
    }
  }
  return settings;
}

SandboxSettings LoadSandboxSettings(const std::filesystem::path& file) {
  std::string error;
  std::optional<std::string> text = ReadFileText(file, error);
  if (!text) {
    LogError("sandbox: cannot read " + file.string() + "; using the built-in sandbox settings");
    return SandboxSettings{};
  }
  // The path doubles as the source name, so each message about a bad entry names the file it came
  // from.
  return ParseSandboxSettings(*text, file.string());
}

}  // namespace marksman::platform
