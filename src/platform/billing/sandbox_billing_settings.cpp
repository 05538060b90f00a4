/*
 * Turns the text form of a billing setting (kind, field, value) into a change of the settings
 * struct. Apply sends the kind "service" to the service-wide fields and every other non-empty kind
 * to the product with that id. A value is parsed before anything is stored, so a refused one
 * leaves the settings as they were. The returned string is empty on success and otherwise tells
 * the person who typed the setting what was expected.
 */
#include "platform/billing/sandbox_billing_settings.h"

#include <array>

#include "platform/core/parse.h"

namespace marksman::platform {

namespace {

// Seconds: longer than this is a typo, not a test.
constexpr double kMaxSeconds = 3600.0;

// The parser finds an outcome by walking this list, so a new enumerator must be added here as well
// as in ToString; otherwise it could be printed but never read back.
constexpr std::array<SandboxPurchaseOutcome, 5> kOutcomes{
    SandboxPurchaseOutcome::Purchased, SandboxPurchaseOutcome::Pending, SandboxPurchaseOutcome::Cancelled,
    SandboxPurchaseOutcome::Failed, SandboxPurchaseOutcome::AlreadyOwned};

std::string Quoted(std::string_view v) {
  std::string text;
  text.reserve(v.size() + 2);
  text += '"';
  text += v;
  text += '"';
  return text;
}

std::optional<bool> OnOff(std::string_view text) {
  if (text == "on" || text == "true" || text == "1" || text == "yes") return true;
  if (text == "off" || text == "false" || text == "0" || text == "no") return false;
  return std::nullopt;
}

// Writes `out` only when the value is accepted. Both ends of the range count as valid: 0 and 3600
// pass, 3600.5 is refused.
std::string Seconds(std::string_view what, std::string_view value, double& out) {
  auto v = ParseNumber(value);
  if (!v || *v < 0.0 || *v > kMaxSeconds) {
    return "billing " + std::string(what) + " must be seconds from 0 to 3600, not " + Quoted(value);
  }
  out = *v;
  return {};
}

std::string ApplyService(BillingSandboxSettings& s, std::string_view field, std::string_view value) {
  // The on/off fields share one path: the pointer picks the member to set, and null means the
  // field is no switch and is looked up further down.
  bool* flag = field == "unavailable"         ? &s.unavailable
               : field == "kill-before-grant" ? &s.killBeforeGrant
               : field == "duplicate-updates" ? &s.duplicateUpdates
                                              : nullptr;
  if (flag) {
    auto v = OnOff(value);
    if (!v) return "billing service " + std::string(field) + " must be on or off, not " + Quoted(value);
    *flag = *v;
    return {};
  }
  if (field == "delay") return Seconds("service delay", value, s.delay);
  if (field == "account") {
    s.accountFile = std::string(value);
    return {};
  }
  return "billing service: no field " + Quoted(field) + " (unavailable, delay, kill-before-grant, duplicate-updates, account)";
}

std::string ApplyProduct(BillingSandboxSettings& s, std::string_view id, std::string_view field,
                         std::string_view value) {
  const std::string where = "billing " + std::string(id);
  if (field == "remove") {
    auto v = OnOff(value);
    if (!v) return where + " remove must be on or off, not " + Quoted(value);
    // Removing an id that is not in the catalogue succeeds too, and "remove off" changes nothing.
    if (*v) s.products.erase(std::string(id));
    return {};
  }
  // Checked before the product joins the catalogue, so a typo adds nothing.
  SandboxProduct p;
  // Edits a copy, so a known product keeps its other fields and a new one starts from the
  // defaults.
  if (auto it = s.products.find(id); it != s.products.end()) p = it->second;
  if (field == "title") {
    p.title = std::string(value);
  } else if (field == "price") {
    p.price = std::string(value);
  } else if (field == "type") {
    auto t = ParseProductType(value);
    if (!t) return where + " type must be consumable or nonconsumable, not " + Quoted(value);
    p.type = *t;
  } else if (field == "outcome") {
    auto o = ParseSandboxPurchaseOutcome(value);
    if (!o) return where + " outcome must be purchased, pending, cancelled, failed or already-owned, not " + Quoted(value);
    p.outcome = *o;
  } else if (field == "failure") {
    p.failure = std::string(value);
  } else if (field == "pending-seconds") {
    // The id goes into the name, so the message reads "billing coins pending-seconds must be
    // seconds..." for a product called coins.
    if (std::string e = Seconds(std::string(id) + " pending-seconds", value, p.pendingSeconds); !e.empty()) return e;
  } else {
    return where + ": no field " + Quoted(field) + " (title, price, type, outcome, failure, pending-seconds, remove)";
  }
  // Reached only with an accepted value. Setting just the title of a new id therefore adds a
  // complete product, priced at the default $0.99.
  s.products[std::string(id)] = std::move(p);
  return {};
}

}  // namespace

std::string_view ToString(SandboxPurchaseOutcome outcome) {
  switch (outcome) {
    case SandboxPurchaseOutcome::Purchased: return "purchased";
    case SandboxPurchaseOutcome::Pending: return "pending";
    case SandboxPurchaseOutcome::Cancelled: return "cancelled";
    case SandboxPurchaseOutcome::Failed: return "failed";
    case SandboxPurchaseOutcome::AlreadyOwned: return "already-owned";
  }
  return "purchased";
}

std::optional<SandboxPurchaseOutcome> ParseSandboxPurchaseOutcome(std::string_view text) {
  for (auto o : kOutcomes) {
    if (ToString(o) == text) return o;
  }
  return std::nullopt;
}

std::string BillingSandboxSettings::Apply(std::string_view kind, std::string_view field, std::string_view value) {
  if (kind.empty()) return "billing: a product id or \"service\" is needed";
  if (kind == "service") return ApplyService(*this, field, value);
  return ApplyProduct(*this, kind, field, value);
}

}  // namespace marksman::platform
