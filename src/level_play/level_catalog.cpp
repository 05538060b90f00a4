/*
 * Turns the level file's JSON text into a LevelCatalog, with different strictness for different
 * parts. Structure and scoring fields go through Checker, and the first failure refuses the whole
 * text; optional look values are logged and fall back to defaults; an NPC group with a bad entry
 * is dropped while its level stays. Environments are parsed before levels, because a level's
 * environment index is checked against their count. The result sits in one process-wide slot, set
 * directly or by a parse on another thread whose result is collected later. BestReachableScore
 * then works on a parsed level.
 */
#include "level_play/level_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/paths.h"

namespace marksman {

namespace {

using nlohmann::json;

/// No level reaches farther from the centre than this, metres; the physics and
/// the ground stay precise well within it.
constexpr double kWorldLimit = 10000.0;

// %g keeps six significant digits, which hides float rounding: the limit 0.1f widened to double is
// slightly above 0.1, yet the message shows 0.1. A number such as 1234567 prints as 1.23457e+06.
std::string FormatNumber(double n) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", n);
  return text;
}

// "#rrggbb" as a colour with channels 0..1; false when the text is not of that form.
bool HexColour(const std::string& s, glm::vec3& out) {
  if (s.size() != 7 || s[0] != '#') return false;
  // Built in a local and copied out at the end, so a bad digit in the last channel leaves `out` as
  // the caller had it; LookColor relies on that to keep its default.
  glm::vec3 colour{0.0f};
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    for (int j = 0; j < 2; ++j) {
      // Channel i starts at character 1 + 2 * i, past the '#'. In "#a0b0c0" the first pair gives
      // 10 * 16 + 0 = 160, which becomes 160 / 255, about 0.63.
      const char c = s[static_cast<std::size_t>(1 + 2 * i + j)];
      const int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    colour[i] = static_cast<float>(value) / 255.0f;
  }
  out = colour;
  return true;
}

// Collects the first problem found, with where it was found.
struct Checker {
  std::string source;
  // A path such as "level 3: prop 0: target 1". Code that descends into a list extends it and puts
  // the outer text back afterwards; a failure may leave it extended, since the error text has been
  // composed by then.
  std::string where;
  std::string error;

  // Returns false whether or not the message was kept, so a check can report and leave in one
  // `return Fail(...)` and callers can chain checks with || and stop at the first bad one.
  bool Fail(const std::string& message) {
    if (error.empty()) error = source + ": " + (where.empty() ? "" : where + ": ") + message;
    return false;
  }

  // For required fields: absence, a non-integer and a number out of range all fail the file, and
  // `out` is written on success alone. A JSON 2.0 is a floating number to the library, so it is
  // refused as well.
  bool Int(const json& obj, const char* field, int& out, int min, int max) {
    if (!obj.contains(field)) return Fail(std::string("\"") + field + "\" is missing");
    const json& v = obj[field];
    if (!v.is_number_integer()) return Fail(std::string("\"") + field + "\" must be a whole number");
    long long n = v.get<long long>();
    if (n < min || n > max) {
      // With 1 << 30 as `max` the bound is still enforced, but the message names the minimum
      // alone.
      return Fail(std::string("\"") + field + "\" is " + std::to_string(n) + ", must be " +
                  (max == 1 << 30 ? "at least " + std::to_string(min)
                                  : "from " + std::to_string(min) + " to " + std::to_string(max)));
    }
    out = static_cast<int>(n);
    return true;
  }

  /// A setting with a default: a number outside [min, max] is logged with where
  /// it was found and `out` keeps its default, so the level still plays.
  bool Setting(const json& obj, const char* field, float& out, float min, float max) {
    // Absence is fine here, unlike in Int. That gives three outcomes: a missing field keeps the
    // default silently, a number out of range keeps it with a warning, and a value of the wrong
    // type fails the file.
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(std::string("\"") + field + "\" must be a number");
    const double n = v.get<double>();
    if (n >= min && n <= max) {
      out = static_cast<float>(n);
      return true;
    }
    platform::LogWarning(source + ": " + (where.empty() ? "" : where + ": ") + "\"" + field + "\" is " +
                         FormatNumber(n) + ", must be from " + FormatNumber(min) + " to " + FormatNumber(max) +
                         ": using " + FormatNumber(out));
    return true;
  }

  bool Setting(const json& obj, const char* field, int& out, int min, int max) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number_integer()) return Fail(std::string("\"") + field + "\" must be a whole number");
    // The range is tested on the double before the value is narrowed, so a huge integer is turned
    // away by the comparison instead of being wrapped by a conversion.
    const double n = v.get<double>();
    if (n >= min && n <= max) {
      out = static_cast<int>(v.get<long long>());
      return true;
    }
    platform::LogWarning(source + ": " + (where.empty() ? "" : where + ": ") + "\"" + field + "\" is " +
                         FormatNumber(n) + ", must be from " + std::to_string(min) + " to " + std::to_string(max) +
                         ": using " + std::to_string(out));
    return true;
  }

  /// Positions: three finite numbers, each within kWorldLimit of the origin.
  bool Vec3(const json& obj, const char* field, glm::vec3& out, bool required = true) {
    if (!obj.contains(field)) return required ? Fail(std::string("\"") + field + "\" is missing") : true;
    const json& v = obj[field];
    if (!v.is_array() || v.size() != 3) return Fail(std::string("\"") + field + "\" must be three numbers");
    // Components are written as they pass, so after a failure `out` can hold a mix of new and old
    // values. The callers discard the object being filled in that case.
    for (int i = 0; i < 3; ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
        return Fail(std::string("\"") + field + "\" must be three numbers");
      }
      const double n = v[i].get<double>();
      if (std::abs(n) > kWorldLimit) {
        return Fail(std::string("\"") + field + "\" has " + FormatNumber(n) + ", must lie within " +
                    FormatNumber(kWorldLimit) + " m of the centre");
      }
      out[i] = static_cast<float>(n);
    }
    return true;
  }

  // Logs without touching `error`, which is what lets an optional look setting go wrong while the
  // parse carries on.
  void Warn(const std::string& message) {
    platform::LogWarning(source + ": " + (where.empty() ? "" : where + ": ") + message);
  }

  /// An optional look setting: anything but a number within [min, max] is
  /// logged and `out` keeps its default; never fails the file.
  void Look(const json& obj, const char* field, float& out, float min, float max) {
    if (!obj.is_object() || !obj.contains(field)) return;
    const json& v = obj[field];
    if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= min && v.get<double>() <= max) {
      out = static_cast<float>(v.get<double>());
      return;
    }
    // dump() turns the value back into JSON text, so a string, list or object given in place of a
    // number can be shown in the message too.
    Warn("\"" + std::string(field) + "\" is " + v.dump() + ", must be a number from " + FormatNumber(min) + " to " +
         FormatNumber(max) + ": using " + FormatNumber(out));
  }

  /// An optional look colour: a bad one is logged and `out` keeps its default.
  void LookColor(const json& obj, const char* field, glm::vec3& out) {
    if (!obj.is_object() || !obj.contains(field)) return;
    const json& v = obj[field];
    if (v.is_string() && HexColour(v.get<std::string>(), out)) return;
    Warn("\"" + std::string(field) + "\" is " + v.dump() + ", must be a colour like \"#a0b0c0\": using the default");
  }

  /// An optional direction: three finite numbers, not all zero; normalised.
  void LookDirection(const json& obj, const char* field, glm::vec3& out) {
    if (!obj.is_object() || !obj.contains(field)) return;
    const json& v = obj[field];
    glm::vec3 d{0.0f};
    bool ok = v.is_array() && v.size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
      // The cap of 1e6 bounds the squares taken by glm::length to 1e12 per component, far inside
      // float range. The length test below then catches a direction too short to normalise.
      ok = v[i].is_number() && std::isfinite(v[i].get<double>()) && std::abs(v[i].get<double>()) <= 1e6;
      if (ok) d[static_cast<int>(i)] = static_cast<float>(v[i].get<double>());
    }
    if (ok && glm::length(d) > 1e-4f) {
      out = glm::normalize(d);
      return;
    }
    Warn("\"" + std::string(field) + "\" is " + v.dump() + ", must be three numbers, not all 0: using the default");
  }

  // The strict counterpart of LookColor: a malformed colour fails the file even when the field is
  // optional. `required` decides just what absence means.
  bool Color(const json& obj, const char* field, glm::vec3& out, bool required = true) {
    if (!obj.contains(field)) return required ? Fail(std::string("\"") + field + "\" is missing") : true;
    const json& v = obj[field];
    auto bad = [&] { return Fail(std::string("\"") + field + "\" must be a colour like \"#a0b0c0\""); };
    if (!v.is_string()) return bad();
    return HexColour(v.get<std::string>(), out) ? true : bad();
  }
};

// The water's basins: each four numbers x0, z0, x1, z1 within 1000 m of the
// centre, x0 < x1 and z0 < z1; a bad one is logged and left out.
void ParseBasins(Checker& c, const json& v, std::vector<glm::vec4>& out) {
  if (!v.is_array()) {
    c.Warn("\"basins\" must be a list of [x0, z0, x1, z1]: no basins");
    return;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& b = v[i];
    glm::vec4 r{0.0f};
    bool ok = b.is_array() && b.size() == 4;
    for (std::size_t k = 0; ok && k < 4; ++k) {
      ok = b[k].is_number() && std::isfinite(b[k].get<double>()) && std::abs(b[k].get<double>()) <= 1000.0;
      if (ok) r[static_cast<int>(k)] = static_cast<float>(b[k].get<double>());
    }
    // The four numbers land in x, y, z and w, so r.z and r.w hold x1 and z1. The first test orders
    // x0 and x1, the second z0 and z1; [0, 5, 10, 5] is left out because z0 equals z1.
    if (ok && r.x < r.z && r.y < r.w) {
      out.push_back(r);
    } else {
      c.Warn("basin " + std::to_string(i) + " is " + b.dump() +
             ", must be [x0, z0, x1, z1] within 1000 m, x0 < x1 and z0 < z1: left out");
    }
  }
}

// The look's optional keys: clouds, ground variation, water, the range's style
// and the dusk look. Each bad value is logged and its default kept.
void ParseEnvironmentLook(Checker& c, const json& e, EnvironmentDef& env) {
  // Seeded before "groundAlt" is read, so without that key, or with a bad one, the second ground
  // colour equals the first.
  env.groundAlt = env.ground;
  if (e.contains("clouds")) {
    const json& k = e["clouds"];
    c.Look(k, "cover", env.cloudCover, 0.0f, 1.0f);
    c.LookColor(k, "color", env.cloudColor);
  }
  c.LookColor(e, "groundAlt", env.groundAlt);
  c.Look(e, "groundVariation", env.groundVariation, 0.0f, 1.0f);
  if (e.contains("water")) {
    const json& w = e["water"];
    if (w.is_object()) {
      // An object is enough to turn the water on, even an empty one. Level, colour and quay then
      // keep their defaults, and a bad value among them does not turn it off again.
      env.water = true;
      c.Look(w, "level", env.waterLevel, -20.0f, -0.1f);
      c.LookColor(w, "color", env.waterColor);
      // The quay stays beyond every level's targets and people.
      c.Look(w, "quay", env.quayZ, 190.0f, 400.0f);
      if (w.contains("basins")) ParseBasins(c, w["basins"], env.basins);
    } else {
      c.Warn("\"water\" must be an object: no water");
    }
  }
  if (e.contains("style")) {
    const json& s = e["style"];
    RangeStyle& st = env.style;
    c.LookColor(s, "wood", st.wood);
    c.LookColor(s, "earth", st.earth);
    c.LookColor(s, "stone", st.stone);
    c.LookColor(s, "foliage", st.foliage);
    c.LookColor(s, "board", st.board);
    c.LookColor(s, "frame", st.frame);
    c.LookColor(s, "post", st.post);
    c.LookColor(s, "plate", st.plate);
  }
  // Without a dusk look of its own, dusk lowers and warms the day's.
  DuskLook& d = env.dusk;
  // mix with 0.7 keeps 30% of the day's colour and takes 70% of the warm one: a horizon red of 0.5
  // becomes 0.15 + 0.665 = 0.815.
  d.skyTop = env.skyTop * glm::vec3(0.5f, 0.45f, 0.6f);
  d.skyHorizon = glm::mix(env.skyHorizon, glm::vec3(0.95f, 0.58f, 0.35f), 0.7f);
  d.fogColor = glm::mix(env.fogColor, glm::vec3(0.6f, 0.45f, 0.42f), 0.6f);
  d.ambient = glm::mix(env.ambient, glm::vec3(0.48f, 0.42f, 0.48f), 0.5f);
  // Keeps the day's x and z and replaces y with -0.28 before normalising. A day direction of (0.6,
  // -0.8, 0) points 53 degrees below the horizontal and comes out at about 25 degrees below it.
  d.sunDirection = glm::normalize(glm::vec3(env.sunDirection.x, -0.28f, env.sunDirection.z) + glm::vec3(0.0f, 0.0f, 1e-3f));
  d.sunColor = glm::vec3(1.0f, 0.72f, 0.5f);
  d.sunIntensity = env.sunIntensity * 0.85f;
  // Overrides come after the derived defaults, so a "dusk" object may give a few keys and keep the
  // derived values for the rest.
  if (e.contains("dusk")) {
    const json& k = e["dusk"];
    c.LookColor(k, "skyTop", d.skyTop);
    c.LookColor(k, "skyHorizon", d.skyHorizon);
    c.LookColor(k, "fog", d.fogColor);
    c.LookColor(k, "ambient", d.ambient);
    if (k.is_object() && k.contains("sun")) {
      const json& s = k["sun"];
      c.LookDirection(s, "direction", d.sunDirection);
      c.LookColor(s, "color", d.sunColor);
      c.Look(s, "intensity", d.sunIntensity, 0.0f, 10.0f);
    }
  }
}

// Works in two parts. The strict checks come first and can refuse the file; the forgiving look
// keys come last, because their defaults are derived from the sky, ground, fog, ambient and sun
// values filled in before them.
bool ParseEnvironment(Checker& c, const json& e, EnvironmentDef& env) {
  if (!e.is_object()) return c.Fail("must be an object");
  if (!e.contains("name") || !e["name"].is_string()) return c.Fail("\"name\" is missing");
  env.name = e["name"].get<std::string>();
  if (!c.Color(e, "skyTop", env.skyTop) || !c.Color(e, "skyHorizon", env.skyHorizon) ||
      !c.Color(e, "ground", env.ground) || !c.Color(e, "ambient", env.ambient)) {
    return false;
  }
  // Fog is optional as a block, but once present it needs a "color"; "start" and "end" may be left
  // out.
  if (e.contains("fog")) {
    const json& f = e["fog"];
    if (!c.Color(f, "color", env.fogColor) || !c.Setting(f, "start", env.fogStart, 0.0f, 5000.0f) ||
        !c.Setting(f, "end", env.fogEnd, 0.0f, 10000.0f)) {
      return false;
    }
    // Compared after defaults have been applied, so a file that gives just a "start" is measured
    // against the default end.
    if (env.fogEnd <= env.fogStart) return c.Fail("fog \"end\" must lie beyond \"start\"");
  }
  if (e.contains("sun")) {
    const json& s = e["sun"];
    if (!c.Vec3(s, "direction", env.sunDirection) || !c.Color(s, "color", env.sunColor) ||
        !c.Setting(s, "intensity", env.sunIntensity, 0.0f, 10.0f)) {
      return false;
    }
    // Tested before normalising, since dividing by a length of zero would give a direction that is
    // not a number.
    if (glm::length(env.sunDirection) < 1e-4f) return c.Fail("sun \"direction\" must not be zero");
    env.sunDirection = glm::normalize(env.sunDirection);
  }
  if (e.contains("hills")) {
    const json& h = e["hills"];
    // The ground's noise turns height and scale into whole grid cells and the
    // decor's placement multiplies the seed: each is kept where that stays exact.
    if (!h.contains("height") || !h.contains("scale")) return c.Fail("hills need a \"height\" and a \"scale\"");
    // Height and scale must be present, yet a number out of range still falls back to the default
    // with a warning. The seed may be left out.
    if (!c.Setting(h, "height", env.hillHeight, 0.0f, 500.0f) || !c.Setting(h, "scale", env.hillScale, 0.0f, 1.0f) ||
        !c.Setting(h, "seed", env.hillSeed, 0, 1000000)) {
      return false;
    }
  }
  // A "decor" that is not text is passed over without a log line, and the default stays.
  if (e.contains("decor") && e["decor"].is_string()) env.decor = e["decor"].get<std::string>();
  ParseEnvironmentLook(c, e, env);
  return true;
}

// One table serves both directions: ParseLevelLook finds a kind by its name and DressingKindName a
// name by its kind. A Kind added without a row here would be left out of levels as unknown and
// named "?".
constexpr std::pair<DressingDef::Kind, const char*> kDressingNames[] = {
    {DressingDef::Kind::Bench, "bench"},     {DressingDef::Kind::Sandbags, "sandbags"},
    {DressingDef::Kind::Berm, "berm"},       {DressingDef::Kind::Fence, "fence"},
    {DressingDef::Kind::Rock, "rock"},       {DressingDef::Kind::Cactus, "cactus"},
    {DressingDef::Kind::Pine, "pine"},       {DressingDef::Kind::Tree, "tree"},
    {DressingDef::Kind::Log, "log"},         {DressingDef::Kind::Table, "table"},
    {DressingDef::Kind::Crates, "crates"},   {DressingDef::Kind::Bollard, "bollard"},
    {DressingDef::Kind::Lamp, "lamp"},       {DressingDef::Kind::Hay, "hay"},
    {DressingDef::Kind::Tractor, "tractor"},
};

// The level's look and dressing: optional, and never a reason to refuse the
// file; a bad value is logged and the level plays without it.
void ParseLevelLook(Checker& c, const json& l, LevelDef& level) {
  if (l.contains("timeOfDay")) {
    const json& t = l["timeOfDay"];
    if (t == "dusk") {
      level.timeOfDay = TimeOfDay::Dusk;
    } else if (t != "day") {
      c.Warn("\"timeOfDay\" is " + t.dump() + ", must be \"day\" or \"dusk\": using \"day\"");
    }
  }
  if (l.contains("weather")) {
    const json& w = l["weather"];
    // A weather value without a "kind" gives JSON null, which equals none of the names and ends in
    // the warning. The comparisons also need no type check of their own, since a number or a list
    // simply matches nothing.
    const json kind = w.is_object() && w.contains("kind") ? w["kind"] : json();
    if (kind == "snow") {
      level.weather.kind = LevelWeather::Kind::Snow;
    } else if (kind == "rain") {
      level.weather.kind = LevelWeather::Kind::Rain;
    } else if (kind == "dust") {
      level.weather.kind = LevelWeather::Kind::Dust;
    } else if (kind != "none") {
      c.Warn("weather \"kind\" is " + kind.dump() + ", must be \"none\", \"snow\", \"rain\" or \"dust\": no weather");
    }
    // Read once the kind is settled: without weather the density is ignored, and a bad one is not
    // even logged.
    if (level.weather.kind != LevelWeather::Kind::None) c.Look(w, "density", level.weather.density, 0.0f, 1.0f);
  }
  if (!l.contains("dressing")) return;
  const json& list = l["dressing"];
  if (!list.is_array()) {
    c.Warn("\"dressing\" must be a list: no dressing");
    return;
  }
  const std::string outer = c.where;
  for (std::size_t i = 0; i < list.size(); ++i) {
    c.where = outer + ": dressing " + std::to_string(i);
    const json& p = list[i];
    DressingDef piece;
    const json kind = p.is_object() && p.contains("kind") ? p["kind"] : json();
    bool known = false;
    for (const auto& [k, name] : kDressingNames) {
      if (kind == name) {
        piece.kind = k;
        known = true;
      }
    }
    if (!known) {
      c.Warn("unknown kind " + kind.dump() + ": left out");
      continue;
    }
    // The position goes through a throwaway Checker. A failure recorded in c.error would stay
    // there as the first problem and be reported in place of a later one that does refuse the
    // file.
    Checker quiet{c.source, c.where, ""};
    if (!p.contains("position") || !quiet.Vec3(p, "position", piece.position)) {
      c.Warn("\"position\" must be three numbers within " + FormatNumber(kWorldLimit) + " m of the centre: left out");
      continue;
    }
    c.Look(p, "yaw", piece.yaw, -720.0f, 720.0f);
    c.Look(p, "scale", piece.scale, 0.25f, 4.0f);
    level.dressing.push_back(piece);
  }
  c.where = outer;
}

// Knows props alone. ParseLevel sorts out NPC groups before ParseProp is called, so an NPC kind
// inside a prop's "targets" ends as an unknown kind and fails the file.
std::optional<PropDef::Kind> KindOf(const std::string& s) {
  if (s == "bottle") return PropDef::Kind::Bottle;
  if (s == "crate") return PropDef::Kind::Crate;
  if (s == "plate") return PropDef::Kind::Plate;
  if (s == "shelf") return PropDef::Kind::Shelf;
  if (s == "cart") return PropDef::Kind::Cart;
  if (s == "windmill") return PropDef::Kind::Windmill;
  if (s == "board") return PropDef::Kind::TurningBoard;
  return std::nullopt;
}

// `carried` is true for an entry in another prop's "targets": it is placed by "offset" and has to
// be a target itself. An entry of the level's own list is placed by "position".
bool ParseProp(Checker& c, const json& p, PropDef& prop, bool carried) {
  if (!p.is_object()) return c.Fail("must be an object");
  if (!p.contains("kind") || !p["kind"].is_string()) return c.Fail("\"kind\" is missing");
  auto kind = KindOf(p["kind"].get<std::string>());
  if (!kind) return c.Fail("unknown kind \"" + p["kind"].get<std::string>() + "\"");
  prop.kind = *kind;
  if (carried) {
    if (!prop.IsTarget()) return c.Fail("only bottles, crates and plates can be carried");
    if (!c.Vec3(p, "offset", prop.offset)) return false;
  } else if (!c.Vec3(p, "position", prop.position)) {
    return false;
  }
  if (prop.IsTarget() && !c.Int(p, "points", prop.points, 0, 1 << 30)) return false;
  if (prop.IsTarget() && !c.Setting(p, "scale", prop.scale, 1.0f, 6.0f)) return false;
  if (p.contains("name")) {
    if (!p["name"].is_string()) return c.Fail("\"name\" must be text");
    prop.name = p["name"].get<std::string>();
  }
  // An empty "name" in the file counts like a missing one.
  if (prop.kind == PropDef::Kind::Crate && prop.name.empty()) prop.name = "Destroy";
  if (!c.Color(p, "color", prop.color, false)) return false;
  if (prop.kind == PropDef::Kind::Cart && !c.Vec3(p, "end", prop.endPosition)) return false;
  // Carts: leg-time scale; boards and windmills: degrees per second.
  const bool cart = prop.kind == PropDef::Kind::Cart;
  if (!c.Setting(p, "speed", prop.speed, cart ? 0.0f : -3600.0f, cart ? 20.0f : 3600.0f)) return false;
  // Zero lies inside Setting's range for carts, so it arrives here and fails the file, while -5
  // lies outside it and is replaced by the default with a warning.
  if (cart && prop.speed <= 0.0f) return c.Fail("\"speed\" must be above 0");
  if (p.contains("targets")) {
    if (prop.IsTarget()) return c.Fail("a target cannot carry targets");
    const json& list = p["targets"];
    if (!list.is_array()) return c.Fail("\"targets\" must be a list");
    std::string outer = c.where;
    for (std::size_t i = 0; i < list.size(); ++i) {
      c.where = outer + ": target " + std::to_string(i);
      PropDef t;
      // The recursion goes one step deep: a carried prop has to be a target, and a target with a
      // "targets" key is refused above.
      if (!ParseProp(c, list[i], t, true)) return false;
      prop.targets.push_back(std::move(t));
    }
    c.where = outer;
  }
  // An empty "targets" list counts as none. A windmill is the one carrier that may stand without
  // targets.
  if (!prop.IsTarget() && prop.targets.empty() && prop.kind != PropDef::Kind::Windmill) {
    return c.Fail("a " + p["kind"].get<std::string>() + " must carry at least one target");
  }
  return true;
}

// NPC groups: a props entry of kind "npc_patrol", "npc_guards" or "npc_fight".

struct NpcReader {
  // NpcReader is stricter than Checker's settings: a number out of range fails the group instead
  // of falling back to a default. The price is smaller, though, as the group is lost and not the
  // file. Messages begin with this kind; ParseLevel puts the file and the prop in front.
  std::string kind;
  std::string error;

  bool Fail(const std::string& message) {
    if (error.empty()) error = kind + ": " + message;
    return false;
  }
  bool Vec3(const json& v, const std::string& what, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return Fail(what + " must be three numbers");
    for (std::size_t i = 0; i < 3; ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) return Fail(what + " must be three numbers");
      const double n = v[i].get<double>();
      if (std::abs(n) > kWorldLimit) return Fail(what + " must lie within " + FormatNumber(kWorldLimit) + " m of the centre");
      out[static_cast<int>(i)] = static_cast<float>(n);
    }
    return true;
  }
  // Unlike Checker::Int, this accepts an absent field and leaves the default in `out`. Float, Bool
  // and Colour do the same, while Posts demands its list.
  bool Int(const json& obj, const char* field, int& out, int min, int max) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number_integer()) return Fail(std::string("\"") + field + "\" must be a whole number");
    const long long n = v.get<long long>();
    if (n < min || n > max) {
      return Fail(std::string("\"") + field + "\" is " + std::to_string(n) + ", must be from " + std::to_string(min) +
                  " to " + std::to_string(max));
    }
    out = static_cast<int>(n);
    return true;
  }
  bool Float(const json& obj, const char* field, float& out, float min, float max) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(std::string("\"") + field + "\" must be a number");
    const double n = v.get<double>();
    if (n < min || n > max) {
      return Fail(std::string("\"") + field + "\" is " + FormatNumber(n) + ", must be from " + FormatNumber(min) +
                  " to " + FormatNumber(max));
    }
    out = static_cast<float>(n);
    return true;
  }
  bool Bool(const json& obj, const char* field, bool& out) {
    if (!obj.contains(field)) return true;
    if (!obj[field].is_boolean()) return Fail(std::string("\"") + field + "\" must be true or false");
    out = obj[field].get<bool>();
    return true;
  }
  bool Posts(const json& obj, const char* field, std::vector<NpcPost>& out) {
    if (!obj.contains(field)) return Fail(std::string("\"") + field + "\" is missing");
    const json& list = obj[field];
    if (!list.is_array() || list.empty()) return Fail(std::string("\"") + field + "\" must list at least one post");
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Posts are numbered from 1 in messages, whereas props and carried targets count from 0.
      const std::string what = std::string(field) + " " + std::to_string(i + 1);
      const json& p = list[i];
      if (!p.is_object() || !p.contains("position")) return Fail(what + " needs a \"position\"");
      NpcPost post;
      if (!Vec3(p["position"], what + " \"position\"", post.position)) return false;
      if (!Float(p, "yaw", post.yaw, -360.0f, 360.0f)) return false;
      out.push_back(post);
    }
    return true;
  }
  // `out` stays as it was when the key is absent, so an empty optional can be told apart from a
  // colour given as white. A colour that is given gets an alpha of 1.
  bool Colour(const json& obj, const char* field, std::optional<glm::vec4>& out) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    auto bad = [&] { return Fail(std::string("\"") + field + "\" must be a colour like \"#a0b0c0\""); };
    if (!v.is_string()) return bad();
    glm::vec3 rgb{1.0f};
    if (!HexColour(v.get<std::string>(), rgb)) return bad();
    out = glm::vec4(rgb, 1.0f);
    return true;
  }
};

bool ParseLevel(Checker& c, const json& l, LevelDef& level, int environmentCount) {
  if (!l.is_object()) return c.Fail("must be an object");
  if (!l.contains("record") || !l["record"].is_object()) return c.Fail("\"record\" is missing");
  const json& r = l["record"];
  LevelManager& rec = level.record;
  if (!r.contains("Weapon_Type") || !r["Weapon_Type"].is_string()) return c.Fail("\"Weapon_Type\" is missing");
  std::string weapon = r["Weapon_Type"].get<std::string>();
  if (weapon == "Sniper") {
    rec.Weapon_Type = LevelManager::WeaponType::Sniper;
  } else if (weapon == "Shotgun") {
    rec.Weapon_Type = LevelManager::WeaponType::Shotgun;
  } else {
    return c.Fail("\"Weapon_Type\" is \"" + weapon + "\", must be \"Sniper\" or \"Shotgun\"");
  }
  // "Envirment" is an index into the catalog's environments: with 3 of them, 0 to 2 pass. That is
  // why the caller hands in their count.
  if (!c.Int(r, "L_Try_No", rec.L_Try_No, 1, 1 << 30) || !c.Int(r, "L_Score", rec.L_Score, 0, 1 << 30) ||
      !c.Int(r, "Envirment", rec.Envirment, 0, environmentCount - 1) || !c.Int(r, "Gun_No", rec.Gun_No, 0, 1 << 30) ||
      !c.Int(r, "T_Score", rec.T_Score, 0, 1 << 30)) {
    return false;
  }
  if (!l.contains("shootingPosition") || !l["shootingPosition"].is_object()) return c.Fail("\"shootingPosition\" is missing");
  const json& s = l["shootingPosition"];
  // Setting accepts a missing field, so "yaw" is tested for presence first. "pitch" may be missing
  // and keeps its default.
  if (!c.Vec3(s, "position", level.shootingPosition) || !(s.contains("yaw") ? c.Setting(s, "yaw", level.yaw, -360.0f, 360.0f) : c.Fail("\"yaw\" is missing")) || !c.Setting(s, "pitch", level.pitch, -89.0f, 89.0f)) {
    return false;
  }
  if (!l.contains("props") || !l["props"].is_array() || l["props"].empty()) return c.Fail("\"props\" must list the level's props");
  std::string outer = c.where;
  for (std::size_t i = 0; i < l["props"].size(); ++i) {
    c.where = outer + ": prop " + std::to_string(i);
    const json& entry = l["props"][i];
    // NPC groups share the "props" list but go into npcGroups. They must be picked out before
    // ParseProp, which would refuse the whole file over a kind it does not know. The index in
    // messages counts both sorts of entry.
    if (entry.is_object() && entry.contains("kind") && entry["kind"].is_string() &&
        IsNpcGroupKind(entry["kind"].get<std::string>())) {
      // A level plays on without a group that cannot be built from its entry.
      std::string problem;
      if (auto group = ParseNpcGroup(entry, problem)) {
        level.npcGroups.push_back(std::move(*group));
      } else {
        platform::LogError(c.source + ": " + c.where + ": " + problem + ": the NPC group is left out");
      }
      continue;
    }
    PropDef p;
    if (!ParseProp(c, entry, p, false)) return false;
    level.props.push_back(std::move(p));
  }
  c.where = outer;
  // Comes last and returns nothing: by now the level is accepted, and a bad look value cannot take
  // that back.
  ParseLevelLook(c, l, level);
  return true;
}

// A function-local static is built on first use, so a caller cannot meet it before its
// construction, whatever the order of static initialisation.
std::unique_ptr<LevelCatalog>& Slot() {
  static std::unique_ptr<LevelCatalog> current;
  return current;
}

// What a background parse gives: the catalog, or the first problem found.
struct ParseResult {
  std::optional<LevelCatalog> catalog;
  std::string error;
};

// The parse ParseInBackground started; only the main thread touches it.
std::future<ParseResult>& Pending() {
  // A future made by std::async waits for its task when it is destroyed, so a program that ends
  // during the parse waits for the parse to finish.
  static std::future<ParseResult> pending;
  return pending;
}

}  // namespace

const char* DressingKindName(DressingDef::Kind kind) {
  for (const auto& [k, name] : kDressingNames) {
    if (k == kind) return name;
  }
  return "?";
}

// Must name the same kinds as the branches of ParseNpcGroup. A kind handled there but absent here
// would go to ParseProp and fail the file.
bool IsNpcGroupKind(const std::string& kind) {
  return kind == "npc_patrol" || kind == "npc_guards" || kind == "npc_fight";
}

// The checks form one chain on `ok`: once a step fails, the later ones are skipped, the
// half-filled group is dropped and `error` receives the reader's message.
std::optional<NpcGroupDef> ParseNpcGroup(const json& entry, std::string& error) {
  NpcReader r;
  if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string()) {
    error = "an NPC group needs a \"kind\"";
    return std::nullopt;
  }
  r.kind = entry["kind"].get<std::string>();
  NpcGroupDef group;
  bool ok = true;
  if (r.kind == "npc_patrol") {
    group.kind = NpcGroupKind::Patrol;
    if (!entry.contains("route") || !entry["route"].is_array() || entry["route"].size() < 2) {
      ok = r.Fail("\"route\" must list at least 2 points");
    } else {
      for (std::size_t i = 0; ok && i < entry["route"].size(); ++i) {
        glm::vec3 p{0.0f};
        ok = r.Vec3(entry["route"][i], "route point " + std::to_string(i + 1), p);
        group.route.push_back(p);
      }
    }
    ok = ok && r.Int(entry, "count", group.count, 1, 8) && r.Bool(entry, "once", group.patrolOnce) &&
         r.Bool(entry, "run", group.runOnPatrol);
  } else if (r.kind == "npc_guards") {
    group.kind = NpcGroupKind::Guards;
    ok = r.Posts(entry, "posts", group.posts);
  } else if (r.kind == "npc_fight") {
    group.kind = NpcGroupKind::Fight;
    ok = r.Posts(entry, "guards", group.posts) && r.Posts(entry, "hunters", group.hunters) &&
         r.Int(entry, "hunterPoints", group.hunterPoints, 0, 1000);
  } else {
    error = "unknown NPC group kind \"" + r.kind + "\"";
    return std::nullopt;
  }
  // These fields are shared by the three kinds, and those left out keep the group's defaults. A
  // "walkSpeed" of 12 is over the limit of 10 and drops the group; it is not clamped.
  ok = ok && r.Int(entry, "points", group.points, 0, 1000) && r.Int(entry, "hits", group.hits, 1, 10) &&
       r.Float(entry, "walkSpeed", group.walkSpeed, 0.1f, 10.0f) && r.Float(entry, "runSpeed", group.runSpeed, 0.1f, 15.0f) &&
       r.Colour(entry, "shirt", group.shirt) && r.Bool(entry, "npcHitsCanDown", group.npcHitsCanDown);
  if (ok && entry.contains("yard")) {
    const json& y = entry["yard"];
    NpcYardDef yard;
    glm::vec3 size{0.0f};
    if (!y.is_object() || !y.contains("centre") || !y.contains("size")) {
      ok = r.Fail("\"yard\" needs a \"centre\" and a \"size\"");
    } else if (!y["size"].is_array() || y["size"].size() != 2) {
      ok = r.Fail("yard \"size\" must be two numbers (x, z)");
    } else {
      // The size is a pair, so a zero is put between the two numbers to reuse the three-number
      // check, and x and z are taken out again. [40, 30] becomes [40, 0, 30] and then {40, 30}.
      const json sizeAs3 = json::array({y["size"][0], 0.0, y["size"][1]});
      ok = r.Vec3(y["centre"], "yard \"centre\"", yard.centre) && r.Vec3(sizeAs3, "yard \"size\"", size);
      yard.size = {size.x, size.z};
      group.yard = yard;
    }
  }
  if (!ok) {
    error = r.error;
    return std::nullopt;
  }
  return group;
}

// Works on its arguments and locals and touches neither Slot nor Pending, which is what lets
// ParseInBackground run it on another thread. Keep it that way. It does write warnings to the log.
std::optional<LevelCatalog> LevelCatalog::Parse(const std::string& text, const std::string& source, std::string& error) {
  Checker c{source, "", ""};
  // The last argument turns the library's parse exceptions off, so bad text comes back as a
  // discarded value. Later code tests a value's type before calling get, because get would throw
  // on a mismatch.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = source + ": not valid JSON";
    return std::nullopt;
  }
  LevelCatalog catalog;
  if (!doc.is_object() || !doc.contains("environments") || !doc["environments"].is_array() ||
      doc["environments"].empty()) {
    error = source + ": \"environments\" must list at least one environment";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < doc["environments"].size(); ++i) {
    // Environments count from 0 in messages, matching the index a level's record uses; levels
    // count from 1.
    c.where = "environment " + std::to_string(i);
    EnvironmentDef env;
    if (!ParseEnvironment(c, doc["environments"][i], env)) {
      error = c.error;
      return std::nullopt;
    }
    catalog.environments.push_back(std::move(env));
  }
  if (!doc.contains("levels") || !doc["levels"].is_array()) {
    error = source + ": \"levels\" is missing";
    return std::nullopt;
  }
  const json& levels = doc["levels"];
  // The count has to match exactly: one level too many is refused just like one too few.
  if (levels.size() != kLevelCount) {
    error = source + ": has " + std::to_string(levels.size()) + " levels, the game needs " + std::to_string(kLevelCount);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    c.where = "level " + std::to_string(i + 1);
    LevelDef level;
    if (!ParseLevel(c, levels[i], level, static_cast<int>(catalog.environments.size()))) {
      error = c.error;
      return std::nullopt;
    }
    catalog.levels.push_back(std::move(level));
  }
  return catalog;
}

std::optional<LevelCatalog> LevelCatalog::Load(const std::filesystem::path& file, std::string& error) {
  std::optional<std::string> text = platform::ReadFileText(file, error);
  if (!text) return std::nullopt;
  // Passes the bare file name as the source, so messages from the parse do not show the folder.
  return Parse(*text, file.filename().string(), error);
}

// May block: while a background parse is pending, the first caller waits for it here, and a
// failure is logged instead of returned. The reference points into the slot, so it dies when
// SetCurrent or a successful FinishBackgroundParse replaces the catalog; do not keep it across
// those calls.
const LevelCatalog& LevelCatalog::Current() {
  if (Pending().valid()) {
    std::string error;
    if (!FinishBackgroundParse(error)) platform::LogError(error);
    MK_ASSERT(Slot(), "the levels were found broken (logged) when a level asked for them: check "
                      "FinishBackgroundParse before any level plays");
  }
  MK_ASSERT(Slot(), "no level catalog loaded: the app loads data/levels.json at start");
  return *Slot();
}

// A pending parse counts as a catalog although it may still turn out broken; FinishBackgroundParse
// gives the verdict.
bool LevelCatalog::HasCurrent() { return Slot() != nullptr || Pending().valid(); }

void LevelCatalog::SetCurrent(LevelCatalog catalog) { Slot() = std::make_unique<LevelCatalog>(std::move(catalog)); }

void LevelCatalog::ParseInBackground(std::string text, std::string source) {
  MK_ASSERT(!Pending().valid(), "the levels are already being read: call ParseInBackground once");
  // std::launch::async starts the work on another thread; without it the library could defer the
  // parse until get(). The strings are moved into the task, so it owns its input for as long as it
  // runs.
  Pending() = std::async(std::launch::async, [text = std::move(text), source = std::move(source)] {
    ParseResult result;
    result.catalog = Parse(text, source, result.error);
    return result;
  });
}

bool LevelCatalog::FinishBackgroundParse(std::string& error) {
  if (!Pending().valid()) return true;
  // get() waits for the task and empties the future, so a result can be taken once. A failure is
  // therefore reported by one call; the next finds nothing pending and returns true with `error`
  // untouched. A failed parse leaves an earlier catalog in the slot.
  ParseResult result = Pending().get();
  if (!result.catalog) {
    error = result.error;
    return false;
  }
  SetCurrent(std::move(*result.catalog));
  return true;
}

// Gives the best total for `shots` shots at one target per shot. Targets that break pay once,
// while the others can be hit repeatedly, so just the best of those counts. With one-time values
// 50, 20 and 10, a repeatable 20 and 4 shots, the total is 50 + 20 + 20 + 20 = 110.
int BestReachableScore(const LevelDef& level, int shots) {
  std::vector<int> once;
  int repeatable = 0;
  auto add = [&](const PropDef& t) {
    if (t.BreaksOnHit()) {
      once.push_back(t.points);
    } else {
      repeatable = std::max(repeatable, t.points);
    }
  };
  for (const PropDef& p : level.props) {
    if (p.IsTarget()) add(p);
    for (const PropDef& t : p.targets) add(t);
  }
  // An NPC books its points on each of the player's hits up to the ones it
  // surely takes, whatever the other NPCs do to it.
  for (const NpcGroupDef& group : level.npcGroups) {
    for (const NpcScoreTarget& npc : NpcScoreTargets(group)) {
      // An NPC with 3 sure hits at 10 points adds three entries of 10. The max keeps a negative
      // count from turning into a huge std::size_t.
      once.insert(once.end(), static_cast<std::size_t>(std::max(0, npc.sureHits)), npc.points);
    }
  }
  std::sort(once.begin(), once.end(), std::greater<>());
  int total = 0;
  std::size_t next = 0;
  for (int shot = 0; shot < shots; ++shot) {
    int best = repeatable;
    // The list runs from high to low, so once its next value is below the repeatable one, the rest
    // are too and the remaining shots go to the repeatable target. A tie spends the one-time
    // target first, which leaves the total unchanged. With nothing left to hit, a shot adds 0.
    if (next < once.size() && once[next] >= best) best = once[next++];
    total += best;
  }
  return total;
}

}  // namespace marksman
